// The run kept for F3 (console/saved_run.h): its place, what is saved and read back (lines,
// the last one, how the run ended), files that are not one, a run without lines, the modes,
// a symbolic link, and when a kept run is news. The file's writing is the same from a signal
// handler (Ctrl-C) as here; tests/terminal/restore_run_test.py sends the signal.
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "console/history_file.h"
#include "console/saved_run.h"
#include "support/scratch_dir.h"

namespace {

void save(const std::string& path, const std::vector<std::string>& lines, RUN_END end)
{
    keep_this_run_at(path);
    for (const std::string& line : lines) keep_line(line);
    save_this_run(end);
}

// A file's modification time set, so that which is newer does not depend on the clock's tick.
void set_time(const std::string& path, std::time_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

}  // namespace

// What a test keeps is forgotten after it: the kept lines are the process's.
class SavedRun : public testing::Test {
protected:
    void TearDown() override { keep_this_run_at(""); }
};

TEST_F(SavedRun, Place)
{
    EXPECT_EQ(saved_run_path("/home/ann/.local/state/forth/history"), "/home/ann/.local/state/forth/history.run");
    EXPECT_EQ(saved_run_path(""), "");
}

TEST_F(SavedRun, SavedAndReadBack)
{
    const struct {
        std::vector<std::string> lines;
        RUN_END end;
        std::string file;
        std::vector<std::string> ran;
        std::string last;
    } cases[] = {
        {{": SQ DUP * ;", "3 0 DO I ", "7 SQQ ."}, RUN_END::error, "forth run: error\n: SQ DUP * ;\n3 0 DO I \n7 SQQ .\n",
         {": SQ DUP * ;", "3 0 DO I "}, "7 SQQ ."},
        {{"1 .", "", "1 0 DO LOOP"}, RUN_END::interrupt, "forth run: interrupted\n1 .\n1 0 DO LOOP\n", {"1 ."}, "1 0 DO LOOP"},
        {{"5 +"}, RUN_END::error, "forth run: error\n5 +\n", {}, "5 +"},  // only the line it ended in
        {{"   ", "\t.\" caf\xC3\xA9 \""}, RUN_END::error, "forth run: error\n   \n\t.\" caf\xC3\xA9 \"\n", {"   "},
         "\t.\" caf\xC3\xA9 \""},  // blanks are text: they change where tokens end
    };
    for (const auto& c : cases) {
        SCRATCH scratch;
        const std::string path = scratch.path + "/history.run";
        save(path, c.lines, c.end);
        EXPECT_EQ(contents(path), c.file) << c.file;
        const std::optional<SAVED_RUN> run = read_saved_run(path);
        ASSERT_TRUE(run.has_value()) << c.file;
        EXPECT_EQ(run->end, c.end) << c.file;
        EXPECT_EQ(run->lines, c.ran) << c.file;
        EXPECT_EQ(run->last, c.last) << c.file;
        struct stat status{};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777U, 0600U);
        EXPECT_EQ(::access((path + "." + std::to_string(::getpid()) + ".tmp").c_str(), F_OK), -1);
    }
}

// A line too long to have run is the last one: kept up to history_file_longest bytes, whole
// characters, so that it can still be fixed.
TEST_F(SavedRun, ALongLastLineIsCut)
{
    SCRATCH scratch;
    const std::string path = scratch.path + "/history.run";
    std::string line(history_file_longest - 1, '2');
    line += "\xE2\x82\xAC";  // a character across the limit
    save(path, {"1 .", line}, RUN_END::error);
    const std::optional<SAVED_RUN> run = read_saved_run(path);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->last, std::string(history_file_longest - 1, '2'));
}

// Nothing is written for a run without lines, or when nothing is to be kept; what an earlier
// run kept then stays.
TEST_F(SavedRun, NothingToSave)
{
    SCRATCH scratch;
    const std::string path = scratch.path + "/history.run";
    write_file(path, "forth run: error\n1 +\n");
    save(path, {}, RUN_END::error);
    save(path, {"", ""}, RUN_END::interrupt);
    keep_this_run_at("");
    keep_line("2 +");
    save_this_run(RUN_END::error);
    EXPECT_EQ(contents(path), "forth run: error\n1 +\n");
    EXPECT_FALSE(read_saved_run("").has_value());
}

// Whether a line has been read in this run, for F3, which works only before the first.
TEST_F(SavedRun, ThisRunHasLines)
{
    SCRATCH scratch;
    keep_this_run_at(scratch.path + "/history.run");
    EXPECT_FALSE(this_run_has_lines());
    keep_line("");
    EXPECT_FALSE(this_run_has_lines());
    keep_line("1");
    EXPECT_TRUE(this_run_has_lines());
    keep_this_run_at("");  // nothing kept, yet the line has been read
    keep_line("2");
    EXPECT_TRUE(this_run_has_lines());
}

// Two runs that end one after the other: the last one is kept, whole.
TEST_F(SavedRun, TheLastRunToEndIsKept)
{
    SCRATCH scratch;
    const std::string path = scratch.path + "/history.run";
    save(path, {"1 .", "1 +"}, RUN_END::error);
    save(path, {"2 .", "2 .", "2 0 DO LOOP"}, RUN_END::interrupt);
    EXPECT_EQ(contents(path), "forth run: interrupted\n2 .\n2 .\n2 0 DO LOOP\n");
}

TEST_F(SavedRun, FilesThatAreNotOne)
{
    const std::string files[] = {
        "",
        "forth run: error\n",                   // no line
        "forth run: error\n1 .\n\n5 +\n",       // an empty line
        "forth run: error\n1 .\n5 +",           // cut off
        "forth run: ended\n5 +\n",              // unknown end
        "1 .\n5 +\n",                           // a history file
        "forth run: error\n\xFF\n",             // not text
        "forth run: error\n1\r.\n",
        "forth run: error\n" + std::string(history_file_longest + 1, '1') + "\n",
    };
    for (const std::string& bytes : files) {
        SCRATCH scratch;
        const std::string path = scratch.path + "/history.run";
        write_file(path, bytes);
        EXPECT_FALSE(read_saved_run(path).has_value()) << bytes;
    }
    SCRATCH scratch;
    EXPECT_FALSE(read_saved_run(scratch.path + "/none").has_value());
    EXPECT_FALSE(read_saved_run(scratch.path).has_value());  // a directory
}

// A kept run that is a symbolic link is written through it, as the history file is.
TEST_F(SavedRun, WrittenThroughASymbolicLink)
{
    SCRATCH scratch;
    const std::string path = scratch.path + "/history.run";
    ASSERT_EQ(::symlink("elsewhere", path.c_str()), 0);
    save(path, {"1 +"}, RUN_END::error);
    struct stat status{};
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(contents(scratch.path + "/elsewhere"), "forth run: error\n1 +\n");
}

// A kept run is news while nothing has been typed since: not older than the history file's
// last change (the same tick counts, since the failing line was added just before it ran).
TEST_F(SavedRun, NewsUntilALineIsTyped)
{
    const struct {
        std::time_t run_seconds;
        long run_nanoseconds;
        std::time_t history_seconds;
        long history_nanoseconds;
        bool news;
    } cases[] = {
        {1000, 5, 1000, 4, true}, {1000, 5, 1000, 5, true}, {1001, 0, 1000, 999999999, true},
        {1000, 4, 1000, 5, false}, {999, 999999999, 1000, 0, false},
    };
    for (const auto& c : cases) {
        SCRATCH scratch;
        const std::string history = scratch.path + "/history";
        const std::string path = saved_run_path(history);
        write_file(history, "1 +\n");
        write_file(path, "forth run: error\n1 +\n");
        set_time(path, c.run_seconds, c.run_nanoseconds);
        set_time(history, c.history_seconds, c.history_nanoseconds);
        EXPECT_EQ(saved_run_is_news(path, history), c.news) << c.run_seconds << "." << c.run_nanoseconds;
    }
    SCRATCH scratch;
    const std::string path = scratch.path + "/history.run";
    EXPECT_FALSE(saved_run_is_news(path, scratch.path + "/history"));  // no run kept
    write_file(path, "forth run: error\n1 +\n");
    EXPECT_TRUE(saved_run_is_news(path, scratch.path + "/history"));  // no history file
}
