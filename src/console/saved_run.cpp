// The run kept for F3; see saved_run.h.
#include "console/saved_run.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/history_file.h"  // history_file_longest: the longest line kept
#include "console/state_file.h"

namespace {

constexpr std::string_view error_header = "forth run: error\n";
constexpr std::string_view interrupt_header = "forth run: interrupted\n";

// A run holds at most 1023 characters of text, and a line is kept only once it has text: the
// lines that ran take far less than this, and the last one at most history_file_longest.
constexpr std::size_t largest_file = std::size_t{64} * 1024;

// What keep_line prepares for save_this_run: the lines, each ended by "\n", and where they go.
std::string kept_lines;
std::string target;     // the file, or what a symbolic link there names
std::string temporary;  // beside it
bool keeping = false;
bool had_line = false;  // a line with text was read in this run

// The longest start of line that is whole UTF-8 and no longer than history_file_longest.
std::string_view cut_to_fit(std::string_view line)
{
    if (line.size() <= history_file_longest) return line;
    std::size_t cut = history_file_longest;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0U) == 0x80U) --cut;
    return line.substr(0, cut);
}

}  // namespace

std::string saved_run_path(const std::string& history_path) { return history_path.empty() ? "" : history_path + ".run"; }

std::optional<SAVED_RUN> read_saved_run(const std::string& path)
{
    if (path.empty()) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat status{};
    std::string bytes;
    bool usable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= largest_file;
    while (usable) {
        char chunk[4096];
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            usable = count == 0;
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(count));
        usable = bytes.size() <= largest_file;
    }
    ::close(fd);
    if (!usable || !bytes.ends_with('\n')) return std::nullopt;
    SAVED_RUN run{RUN_END::error, {}, {}};
    std::string_view rest = bytes;
    if (rest.starts_with(error_header)) {
        rest.remove_prefix(error_header.size());
    } else if (rest.starts_with(interrupt_header)) {
        run.end = RUN_END::interrupt;
        rest.remove_prefix(interrupt_header.size());
    } else {
        return std::nullopt;
    }
    while (!rest.empty()) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(line.size() + 1);
        if (line.empty() || line.size() > history_file_longest || !is_line_text(line)) return std::nullopt;
        run.lines.emplace_back(line);
    }
    if (run.lines.empty()) return std::nullopt;
    run.last = std::move(run.lines.back());
    run.lines.pop_back();
    return run;
}

bool saved_run_is_news(const std::string& path, const std::string& history_path)
{
    struct stat run{};
    struct stat history{};
    if (path.empty() || ::stat(path.c_str(), &run) != 0) return false;
    if (::stat(history_path.c_str(), &history) != 0) return true;
    // Not later: a file's time has the kernel's coarse clock, and the failing line was added
    // to the history just before it ran and failed, perhaps in the same tick.
    const timespec& ran = run.st_mtim;
    const timespec& typed = history.st_mtim;
    return ran.tv_sec > typed.tv_sec || (ran.tv_sec == typed.tv_sec && ran.tv_nsec >= typed.tv_nsec);
}

void keep_this_run_at(const std::string& path)
{
    kept_lines.clear();
    had_line = false;
    keeping = !path.empty();
    if (!keeping) return;
    target = followed_links(path);
    temporary = target + "." + std::to_string(::getpid()) + ".tmp";
}

void keep_line(std::string_view line)
{
    if (line.empty()) return;
    had_line = true;
    if (!keeping) return;
    const std::string_view kept = cut_to_fit(line);
    if (!is_line_text(kept) || kept_lines.size() + kept.size() + 1 > largest_file - interrupt_header.size()) {
        // A run brought back without one of its lines would not be the run: none is kept.
        keeping = false;
        kept_lines.clear();
        return;
    }
    kept_lines += kept;
    kept_lines += '\n';
}

bool this_run_has_lines() { return had_line; }

void save_this_run(RUN_END end) noexcept
{
    if (!keeping || kept_lines.empty()) return;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;  // nowhere to keep it: the run ends as it would have
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         write_all(fd, end == RUN_END::error ? error_header : interrupt_header) &&
                         write_all(fd, kept_lines) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) (void)::unlink(temporary.c_str());
}
