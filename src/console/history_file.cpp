// The history file; see history_file.h. Tests: unit/history_file_test.cpp,
// tests/terminal/line_editing_test.py (HistoryFile).
#include "console/history_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "console/state_file.h"

namespace {

// The result of reading the file: its lines, or why it cannot be used.
struct READ_RESULT {
    std::vector<std::string> lines;
    const char* problem = nullptr;  // null: usable (also when it does not exist yet)
    int error_number = 0;
};

READ_RESULT read_history(const std::string& path)
{
    READ_RESULT result;
    // Non-blocking: opening a FIFO put there must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) result = {{}, "cannot be read", errno};  // none yet: no fault
        return result;
    }
    struct stat status{};
    std::string bytes;
    if (::fstat(fd, &status) != 0) {
        result = {{}, "cannot be read", errno};
    } else if (!S_ISREG(status.st_mode)) {
        result.problem = "is not a regular file";
    } else if (static_cast<std::size_t>(status.st_size) > history_file_bytes) {
        result.problem = "is too large to be a history file";
    } else {
        char chunk[8192];
        for (;;) {
            const ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                result = {{}, "cannot be read", errno};
                break;
            }
            if (count == 0) break;
            bytes.append(chunk, static_cast<std::size_t>(count));
            if (bytes.size() > history_file_bytes) {  // it grew while being read
                result.problem = "is too large to be a history file";
                break;
            }
        }
    }
    ::close(fd);
    if (result.problem != nullptr) return result;
    if (!bytes.empty() && bytes.back() != '\n') {
        result.problem = "is not a history file (its last line is cut off)";
        return result;
    }
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        if (line.size() > history_file_longest || !is_line_text(line)) {
            result.lines.clear();
            result.problem = "is not a history file (it holds a line that is not text)";
            return result;
        }
        if (!line.empty()) result.lines.emplace_back(line);
    }
    if (result.lines.size() > history_file_lines)
        result.lines.erase(result.lines.begin(), result.lines.end() - static_cast<std::ptrdiff_t>(history_file_lines));
    return result;
}

// Closes the descriptor when it goes out of scope (the lock is released with it).
class DESCRIPTOR {
public:
    explicit DESCRIPTOR(int descriptor) : fd{descriptor} {}
    ~DESCRIPTOR()
    {
        if (fd >= 0) ::close(fd);
    }
    DESCRIPTOR(const DESCRIPTOR&) = delete;
    DESCRIPTOR& operator=(const DESCRIPTOR&) = delete;
    int fd;
};

}  // namespace

std::string history_file_path(const char* forth_history, const char* xdg_state_home, const char* home)
{
    // "" turns the history file off; so does /dev/null, as people write it for that.
    if (forth_history != nullptr) return std::string_view{forth_history} == "/dev/null" ? "" : forth_history;
    // The XDG rule: a relative value is invalid and is ignored.
    if (xdg_state_home != nullptr && xdg_state_home[0] == '/') return std::string{xdg_state_home} + "/forth/history";
    if (home != nullptr && home[0] != '\0') return std::string{home} + "/.local/state/forth/history";
    return "";
}

HISTORY_FILE::HISTORY_FILE(std::string file_path) : path{std::move(file_path)}
{
    if (path.empty()) return;
    READ_RESULT result = read_history(path);
    if (result.problem != nullptr) {
        note(result.problem, result.error_number);
        return;
    }
    loaded = std::move(result.lines);
}

void HISTORY_FILE::note(std::string_view what, int error_number)
{
    if (!noted) {
        pending_note = "forth: the history file " + path + " " + std::string{what};
        if (error_number != 0) pending_note += std::string{": "} + std::strerror(error_number);
        pending_note += "; lines typed now are kept for this run only\n";
        noted = true;
    }
    path.clear();  // neither read nor written again in this run
}

std::string HISTORY_FILE::take_note() { return std::exchange(pending_note, std::string{}); }

void HISTORY_FILE::add(std::string_view line)
{
    if (path.empty() || line.size() > history_file_longest || line.empty() || !is_line_text(line)) return;
    if (!write_with(line)) note("cannot be written", errno);
}

bool HISTORY_FILE::write_with(std::string_view line)
{
    if (!make_parent_directories(path)) return false;
    const DESCRIPTOR lock{::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
    if (lock.fd < 0) return false;
    while (::flock(lock.fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    // Under the lock: what other runs have added since is read again, so that it stays.
    READ_RESULT now = read_history(path);
    if (now.problem != nullptr) {
        note(now.problem, now.error_number);
        errno = 0;
        return true;  // noted already, more precisely than a failed write
    }
    now.lines.emplace_back(line);
    const std::size_t first = now.lines.size() > history_file_lines ? now.lines.size() - history_file_lines : 0;
    std::string bytes;
    for (std::size_t i = first; i < now.lines.size(); ++i) {
        bytes += now.lines[i];
        bytes += '\n';
    }
    return replace_file(path, bytes);
}
