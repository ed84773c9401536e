// The console's state files; see state_file.h.
#include "console/state_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Walks the text one character at a time. A byte below 0x80 passes unless it is NUL, CR or LF. A
// lead byte takes one, two or three continuation bytes. Any other lead fails, including a stray
// continuation byte and 0xC0 or 0xC1.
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
        // The lead needs more bytes after it, so a sequence cut off at the end fails. For example,
        // a lone "\xC3" as the last byte gives 1 <= 1.
        if (text.size() - i <= more) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if ((byte & 0xC0U) != 0x80U) return false;
            code = (code << 6U) | (byte & 0x3FU);
        }
        // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past 0x10FFFF (F4 90
        // 80 80 gives 0x110000) and the surrogates.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

bool make_parent_directories(const std::string& path)
{
    // The search starts at 1, so a leading '/' never asks for mkdir(""). Only the prefixes that
    // end at a slash are made, never the file itself.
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
        // A write cut short by a signal is retried. A partial write loops on the rest. A write of
        // 0 bytes sets no errno, so ENOSPC is given for it.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string followed_links(const std::string& path)
{
    // As many links in a row as the kernel follows itself; a loop ends there too, and the
    // write then fails as opening the name would.
    constexpr int most_links = 40;
    std::string name = path;
    for (int i = 0; i < most_links; ++i) {
        struct stat status{};
        // A failed lstat (a name that does not exist yet) or a name that is not a link ends the
        // chain there, so a dangling link yields the name it points to.
        if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return name;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(name.c_str(), target, sizeof target);
        // A target that fills the whole buffer may be cut, so it is not followed.
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return name;
        const std::string_view named{target, static_cast<std::size_t>(length)};
        if (named.front() == '/') {
            name = named;
        } else {
            // A relative target is taken from the link's own directory. A name with no slash is in
            // the current directory, so the target stands as it is.
            const std::size_t slash = name.rfind('/');
            name = (slash == std::string::npos ? std::string{} : name.substr(0, slash + 1)) + std::string{named};
        }
    }
    return name;
}

bool replace_file(const std::string& path, std::string_view bytes)
{
    const std::string target = followed_links(path);
    // The pid in the name keeps two runs that replace the same file at once from sharing a
    // temporary.
    const std::string temporary = target + "." + std::to_string(::getpid()) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // The mode given to open applies only when it creates the file, and the umask masks it. fchmod
    // makes a leftover temporary 0600 too.
    const bool written = ::fchmod(fd, 0600) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
    // Saved before close and unlink, which may change errno.
    int failure = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed) failure = errno;  // a delayed write error shows up here
    // The rename swaps the file in one step, so readers see either the old bytes or the new.
    if (written && closed && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
    if (written && closed) failure = errno;
    (void)::unlink(temporary.c_str());
    errno = failure;
    return false;
}
