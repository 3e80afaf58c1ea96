#pragma once

// A folder of its own for a fuzz target's libraries, in memory where there
// is /dev/shm, with the user's prefs.dat inside it rather than at home.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::filesystem::path makeScratchFolder()
{
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/normaris-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    const std::filesystem::path folder = pattern;
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    return folder;
}
