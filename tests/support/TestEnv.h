#pragma once

#include <filesystem>
#include <string>

namespace normaris::test {

// Points HOME, XDG_DATA_HOME and XDG_CONFIG_HOME at a fresh temporary folder (once per
// process), so no test ever reads or writes the real user's files.
// Returns that folder.
const std::filesystem::path& isolateHome();

// A temporary folder removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// A file's bytes; empty where it cannot be read.
std::string readFile(const std::filesystem::path& path);
// Writes bytes to path, making its folders as needed.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Source tree and build tree of the project, as seen by the tests.
std::filesystem::path sourceDir();
std::filesystem::path programDir();

}  // namespace normaris::test
