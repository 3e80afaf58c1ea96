/*
 * Gives tests a throwaway home, scratch folders and file access byte for byte. Both kinds of
 * folder come from makeTemp and are deleted by a destructor: a TempDir at the end of its scope,
 * the home when the process exits.
 */
#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace normaris::test {

namespace {

fs::path makeTemp(const char* stem)
{
    // mkdtemp replaces the six X in place, so the string must be writable and holds the real name
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return fs::path(pattern);
}

struct HomeGuard {
    fs::path path = makeTemp("normaris-home-");
    HomeGuard()
    {
        setenv("HOME", path.c_str(), 1);
        setenv("XDG_DATA_HOME", (path / ".local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path / ".config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (path / "run").c_str(), 1);
        fs::create_directories(path / "run");
        // The XDG rules want the runtime folder open to its owner alone.
        fs::permissions(path / "run", fs::perms::owner_all);
    }
    ~HomeGuard()
    {
        // With an error code remove_all does not throw a filesystem error out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

const fs::path& isolateHome()
{
    // The variables change on the first call, so call this before code that reads them.
    static HomeGuard guard;
    return guard.path;
}

TempDir::TempDir() : m_path(makeTemp("normaris-test-")) {}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

fs::path sourceDir() { return fs::path(NORMARIS_SOURCE_DIR); }
fs::path programDir() { return fs::path(NORMARIS_PROGRAM_DIR); }

}  // namespace normaris::test
