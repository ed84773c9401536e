// The history file: where it is, what it holds after lines are added (also by two runs at
// once), its modes, the limit of lines, and files that cannot be used: one note, nothing
// read, nothing written, and never an exception or a changed file; a file reached through a
// symbolic link, written through it.
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <utility>
#include <vector>

#include "console/history_file.h"
#include "support/scratch_dir.h"

namespace {

// A full disk, as far as this process can tell, while it lasts: no file may grow beyond a few
// bytes, and a write past that fails instead of raising SIGXFSZ.
class FULL_DISK {
public:
    FULL_DISK()
    {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        tiny.rlim_cur = 4;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    }
    ~FULL_DISK()
    {
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        (void)std::signal(SIGXFSZ, previous);
    }
    FULL_DISK(const FULL_DISK&) = delete;
    FULL_DISK& operator=(const FULL_DISK&) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = SIG_DFL;
};

unsigned mode_of(const std::string& path)
{
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 0777U;
}

}  // namespace

TEST(HistoryFile, Place)
{
    const struct {
        const char* forth_history;
        const char* xdg_state_home;
        const char* home;
        const char* path;
    } cases[] = {
        {nullptr, nullptr, "/home/ann", "/home/ann/.local/state/forth/history"},
        {nullptr, "/var/state", "/home/ann", "/var/state/forth/history"},
        {nullptr, "relative/state", "/home/ann", "/home/ann/.local/state/forth/history"},  // ignored
        {nullptr, "", "/home/ann", "/home/ann/.local/state/forth/history"},
        {"/tmp/mine", "/var/state", "/home/ann", "/tmp/mine"},
        {"", "/var/state", "/home/ann", ""},  // set but empty: no history file
        {"/dev/null", "/var/state", "/home/ann", ""},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(history_file_path(c.forth_history, c.xdg_state_home, c.home), c.path)
            << "FORTH_HISTORY=" << (c.forth_history ? c.forth_history : "(unset)")
            << " XDG_STATE_HOME=" << (c.xdg_state_home ? c.xdg_state_home : "(unset)");
}

TEST(HistoryFile, LinesLastFromOneRunToTheNext)
{
    SCRATCH scratch;
    const std::string path = scratch.path + "/state/forth/history";
    {
        HISTORY_FILE first{path};
        EXPECT_TRUE(first.lines().empty());
        EXPECT_EQ(first.take_note(), "");  // no file yet is no fault
        first.add(": SQ DUP * ;");
        first.add("1 0 /");
        first.add("");  // nothing to keep
        EXPECT_EQ(first.take_note(), "");
    }
    EXPECT_EQ(contents(path), ": SQ DUP * ;\n1 0 /\n");
    EXPECT_EQ(mode_of(path), 0600U);
    EXPECT_EQ(mode_of(scratch.path + "/state/forth"), 0700U);
    EXPECT_EQ(mode_of(scratch.path + "/state"), 0700U);
    const HISTORY_FILE second{path};
    EXPECT_EQ(second.lines(), (std::vector<std::string>{": SQ DUP * ;", "1 0 /"}));
    EXPECT_EQ(::access((path + "." + std::to_string(::getpid()) + ".tmp").c_str(), F_OK), -1);  // nothing left over
}

// Each run adds its line to the file as it is at that moment: neither loses the other's.
TEST(HistoryFile, TwoRunsAtOnceKeepBothRunsLines)
{
    SCRATCH scratch;
    const std::string path = scratch.path + "/history";
    write_file(path, "old\n");
    HISTORY_FILE one{path};
    HISTORY_FILE two{path};
    one.add("1 .");
    two.add("2 .");
    one.add("3 .");
    EXPECT_EQ(contents(path), "old\n1 .\n2 .\n3 .\n");
    EXPECT_EQ(one.lines(), std::vector<std::string>{"old"});  // a run's own Up is not changed
}

TEST(HistoryFile, KeepsTheLastThousandLines)
{
    SCRATCH scratch;
    const std::string path = scratch.path + "/history";
    std::string lines;
    for (int i = 0; i < 1005; ++i) lines += std::to_string(i) + " .\n";
    write_file(path, lines);
    HISTORY_FILE file{path};
    ASSERT_EQ(file.lines().size(), history_file_lines);
    EXPECT_EQ(file.lines().front(), "5 .");
    file.add("new");
    const HISTORY_FILE again{path};
    ASSERT_EQ(again.lines().size(), history_file_lines);
    EXPECT_EQ(again.lines().front(), "6 .");
    EXPECT_EQ(again.lines().back(), "new");
}

TEST(HistoryFile, LinesThatCannotBeKept)
{
    SCRATCH scratch;
    const std::string path = scratch.path + "/history";
    HISTORY_FILE file{path};
    file.add(std::string(history_file_longest + 1, 'x'));
    file.add(std::string{"a\xff"});
    file.add("1\t2 .");  // a Tab typed with Ctrl-V stays
    EXPECT_EQ(contents(path), "1\t2 .\n");
    EXPECT_EQ(file.take_note(), "");
}

// A file that cannot be used: one note, no lines, and it is never written.
TEST(HistoryFile, FilesThatCannotBeUsed)
{
    using namespace std::string_view_literals;
    const struct {
        const char* what;
        bool directory;
        std::string_view bytes;  // the file's
        const char* note;        // part of the note
    } cases[] = {
        {"a directory", true, ""sv, "is not a regular file"},
        {"a NUL", false, "1 .\n2\0.\n"sv, "not a history file"},
        {"not UTF-8", false, "1 .\n\xe9t\xe9\n"sv, "not a history file"},
        {"a CR", false, "1 .\r\n"sv, "not a history file"},
        {"its last line cut off", false, "1 .\n2 ."sv, "not a history file"},
    };
    for (const auto& c : cases) {
        SCRATCH scratch;
        const std::string path = scratch.path + "/history";
        if (c.directory) ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        else write_file(path, std::string{c.bytes});
        HISTORY_FILE file{path};
        EXPECT_TRUE(file.lines().empty()) << c.what;
        file.add("5 .");
        const std::string note = file.take_note();
        EXPECT_NE(note.find(c.note), std::string::npos) << c.what << ": " << note;
        EXPECT_NE(note.find(path), std::string::npos) << c.what << ": " << note;
        EXPECT_EQ(note.back(), '\n') << c.what;
        EXPECT_EQ(file.take_note(), "") << c.what;  // once
        if (!c.directory) {
            EXPECT_EQ(contents(path), c.bytes) << c.what;
        }
    }
}

TEST(HistoryFile, AHugeFileIsNotRead)
{
    SCRATCH scratch;
    const std::string path = scratch.path + "/history";
    write_file(path, "1 .\n");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(history_file_bytes) + 1), 0);  // sparse
    HISTORY_FILE file{path};
    EXPECT_TRUE(file.lines().empty());
    file.add("5 .");
    EXPECT_NE(file.take_note().find("too large"), std::string::npos);
    struct stat status{};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(static_cast<std::size_t>(status.st_size), history_file_bytes + 1);
}

// A write that fails leaves the file as it was, and gives one note for the whole run.
TEST(HistoryFile, AFailedWriteKeepsTheFileWhole)
{
    SCRATCH scratch;
    const std::string path = scratch.path + "/history";
    write_file(path, "1 .\n2 .\n");
    HISTORY_FILE file{path};
    {
        const FULL_DISK full;
        file.add("3 .");
        file.add("4 .");
    }
    const std::string note = file.take_note();
    EXPECT_NE(note.find("cannot be written"), std::string::npos) << note;
    EXPECT_EQ(file.take_note(), "");
    EXPECT_EQ(contents(path), "1 .\n2 .\n");
    file.add("5 .");  // the writing has ended for the run
    EXPECT_EQ(contents(path), "1 .\n2 .\n");
    EXPECT_EQ(::access((path + "." + std::to_string(::getpid()) + ".tmp").c_str(), F_OK), -1);
}

static bool is_link(const std::string& path)
{
    struct stat status{};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// A history file that is a symbolic link (a dotfiles setup) is written through the link: the
// link stays, and the file it names gets the lines; relative links, chains of links, and a
// link to a file not yet made alike.
TEST(HistoryFile, WrittenThroughASymbolicLink)
{
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it names
        std::string target;
    } cases[] = {
        {"absolute", {{"history", "@/dotfiles/history"}}, "dotfiles/history"},
        {"relative", {{"history", "../dotfiles/history"}}, "dotfiles/history"},
        {"a chain", {{"history", "link2"}, {"state/link2", "../dotfiles/history"}}, "dotfiles/history"},
        {"to a file not yet made", {{"history", "new-history"}}, "state/new-history"},
    };
    for (const auto& c : cases) {
        SCRATCH scratch;
        ASSERT_EQ(::mkdir((scratch.path + "/state").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((scratch.path + "/dotfiles").c_str(), 0700), 0);
        const std::string target = scratch.path + "/" + c.target;
        if (c.target.starts_with("dotfiles")) write_file(target, "1 .\n");
        for (const auto& [name, named] : c.links) {
            const std::string full_name = name.find('/') == std::string::npos ? scratch.path + "/state/" + name : scratch.path + "/" + name;
            const std::string to = named.starts_with('@') ? scratch.path + named.substr(1) : named;
            ASSERT_EQ(::symlink(to.c_str(), full_name.c_str()), 0) << c.what;
        }
        const std::string path = scratch.path + "/state/history";
        HISTORY_FILE file{path};
        file.add("2 .");
        EXPECT_EQ(file.take_note(), "") << c.what;
        EXPECT_TRUE(is_link(path)) << c.what;
        EXPECT_EQ(contents(target), c.target.starts_with("dotfiles") ? "1 .\n2 .\n" : "2 .\n") << c.what;
        EXPECT_EQ(HISTORY_FILE{path}.lines().back(), "2 .") << c.what;
    }
}

// On a full disk, the file behind the link is left whole, and the link stays.
TEST(HistoryFile, AFailedWriteThroughALinkKeepsBoth)
{
    SCRATCH scratch;
    const std::string target = scratch.path + "/kept";
    const std::string path = scratch.path + "/history";
    write_file(target, "1 .\n2 .\n");
    ASSERT_EQ(::symlink("kept", path.c_str()), 0);
    HISTORY_FILE file{path};
    {
        const FULL_DISK full;
        file.add("3 .");
    }
    EXPECT_NE(file.take_note().find("cannot be written"), std::string::npos);
    EXPECT_TRUE(is_link(path));
    EXPECT_EQ(contents(target), "1 .\n2 .\n");
    EXPECT_EQ(::access((target + "." + std::to_string(::getpid()) + ".tmp").c_str(), F_OK), -1);
}

TEST(HistoryFile, ADirectoryThatCannotBeMade)
{
    SCRATCH scratch;
    write_file(scratch.path + "/file", "");
    HISTORY_FILE file{scratch.path + "/file/forth/history"};  // a file where a directory must be
    file.add("1 .");
    EXPECT_NE(file.take_note().find("cannot be written"), std::string::npos);
}

TEST(HistoryFile, UnreadableFile)
{
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    SCRATCH scratch;
    const std::string path = scratch.path + "/history";
    write_file(path, "1 .\n");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    HISTORY_FILE file{path};
    EXPECT_TRUE(file.lines().empty());
    EXPECT_NE(file.take_note().find("cannot be read"), std::string::npos);
}

TEST(HistoryFile, NoneAtAll)
{
    HISTORY_FILE file{""};
    file.add("1 .");
    EXPECT_TRUE(file.lines().empty());
    EXPECT_EQ(file.take_note(), "");
}
