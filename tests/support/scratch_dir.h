// For unit tests of the console's files (POSIX): a directory of the test's own, removed with
// what it holds, and a whole file read or written.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

class SCRATCH {
public:
    SCRATCH()
    {
        char name[] = "/tmp/forth_test.XXXXXX";
        path = ::mkdtemp(name);
    }
    ~SCRATCH()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    SCRATCH(const SCRATCH&) = delete;
    SCRATCH& operator=(const SCRATCH&) = delete;
    std::string path;
};

inline std::string contents(const std::string& path)
{
    std::ifstream file{path, std::ios::binary};
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream file{path, std::ios::binary};
    file << bytes;
}
