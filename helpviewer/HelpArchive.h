#pragma once

// The reading of normaris.chm with chmlib, done only in the help reader
// process (normaris-help-reader): chmlib divides by and allocates from sizes
// in the file, so what the viewer can check cheaply is checked first, and
// what is left is contained in a process with a memory and a time limit.
// The reader hands every object to the viewer as one bundle (see
// CHelpFile::FromBundle). No Qt.

#include <cstddef>
#include <cstdint>
#include <string>

namespace help_archive {

// Files larger than this are not read.
constexpr std::uint64_t maxFileSize = 64u << 20;
// Objects larger than this are left out, as are objects beyond this total.
constexpr std::uint64_t maxObjectSize = 16u << 20;
constexpr std::uint64_t maxBundleSize = 96u << 20;

// Whether the archive's directory, its LZX control data and reset table and
// the sizes of its objects are consistent with each other and with the file
// (data: the whole file). why names the first fault.
bool validArchive(const unsigned char* data, std::size_t size, std::string* why = nullptr);

// Checks the file, opens it with chmlib and writes every object of it into
// bundle. False, with why set, when the file is refused or chmlib fails.
bool bundleArchive(const std::string& path, std::string& bundle, std::string* why = nullptr);

}  // namespace help_archive
