#pragma once

// The words both sides of the comparison are cut into.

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

}  // namespace normaris::import::fidelity
