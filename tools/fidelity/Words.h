#pragma once

// The words both sides of the comparison are cut into.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace normaris::import::fidelity {

// Images are words of their own: "⟨Bild:NAME⟩".
inline constexpr std::string_view imageWordOpen = "\xE2\x9F\xA8" "Bild:";  // ⟨Bild:
inline constexpr std::string_view imageWordClose = "\xE2\x9F\xA9";         // ⟩

bool isAsciiPunctuation(char c);

// A token as compared: without the punctuation around it; empty when nothing
// but punctuation and dashes is left.
std::string normalizedWord(std::string_view token);
void addWords(std::string_view text, std::vector<std::string>& words);
std::string imageWord(std::string_view name);

// Where an example around [begin, end) starts and ends: `before` bytes
// ahead, `after` bytes past, widened to whole UTF-8 characters.
struct Window {
    std::size_t from, to;
};
Window around(std::string_view text, std::size_t begin, std::size_t end, std::size_t before, std::size_t after);

}  // namespace normaris::import::fidelity
