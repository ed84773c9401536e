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

namespace {

// Whether text is valid UTF-8 without NUL, CR or LF: what a line of the file may hold.
bool is_line_text(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == '\0' || lead == '\r' || lead == '\n') return false;
        std::size_t more = 0;
        unsigned code = 0;
        unsigned smallest = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) more = 1, code = lead & 0x1FU, smallest = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF) more = 2, code = lead & 0x0FU, smallest = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4) more = 3, code = lead & 0x07U, smallest = 0x10000;
        else return false;
        if (text.size() - i <= more) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if ((byte & 0xC0U) != 0x80U) return false;
            code = (code << 6U) | (byte & 0x3FU);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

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

// Each missing directory on the way to the file, created 0700; false with errno set when
// one cannot be.
bool make_parent_directories(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string directory = path.substr(0, slash);
        if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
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
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool written = ::fchmod(fd, 0600) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
    int failure = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed) failure = errno;  // a delayed write error shows up here
    if (written && closed && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (written && closed) failure = errno;
    (void)::unlink(temporary.c_str());
    errno = failure;
    return false;
}
