#pragma once

#include <filesystem>
#include <string>

namespace normaris::build {

// Reads a whole source file. Returns an empty string when it was read, else
// the German reason why not: only a regular file is read (a FIFO or device
// would block or never end), and a link that leads nowhere or in a circle
// is named as such.
std::string readRegularFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace normaris::build
