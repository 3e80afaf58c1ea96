#pragma once

// UTF-8 helpers of the builder.

#include <cstddef>
#include <string>
#include <vector>

namespace normaris::build {

bool isValidUtf8(const std::string& text);
// Offset of the first byte that does not belong to valid UTF-8, npos if none.
std::size_t firstInvalidUtf8(const std::string& text);
// Code points of valid UTF-8 (malformed bytes count one each).
std::vector<char32_t> codePoints(const std::string& text);
std::string fromCodePoints(const std::vector<char32_t>& points);
// False when the text is not valid UTF-8 or holds a character Windows-1252 lacks.
bool toWindows1252(const std::string& utf8, std::string& out);

}  // namespace normaris::build
