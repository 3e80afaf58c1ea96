#pragma once

// Writing a finished printout to the file the user chose. No Qt.

#include <string>

// The file a name finally means: symbolic links followed, also one whose
// target does not exist yet. Empty for a loop of links.
std::string finalPrintTarget(const std::string& path);

// Copies the complete PDF at source to target (UTF-8 paths). An existing
// file is written in place, so it keeps its permissions, owner and hard
// links; a link, dangling or not, writes the file it points to; a new file
// gets the usual permissions. False when target is no regular file or a
// write fails; a new file is then removed again.
bool writePrintTarget(const std::string& source, const std::string& target);
