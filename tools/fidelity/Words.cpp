// The words compared on both sides: tokens without the punctuation around
// them, and images as words of their own.

#include "tools/fidelity/Words.h"

#include <algorithm>

#include "tools/import/TextUtil.h"

namespace normaris::import::fidelity {

bool isAsciiPunctuation(char c) {
    // The four ASCII ranges around the digits and the two alphabets; bytes of a multi-byte UTF-8
    // character are in none of them.
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

namespace {

// Punctuation around a word that does not make it another word: brackets,
// quotes, sentence marks.
bool edgePunctuation(std::string_view text, std::size_t at, std::size_t& length) {
    // Stars too: an unpaired one is shown as written, and whether a pair is
    // emphasis is a question of markup, counted apart.
    static const std::string_view marks[] = {"(", ")", "[", "]", "{", "}", ",", ".", ";", ":", "!", "?", "\"", "'", "*",
                                             "\xE2\x80\x9E", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x9A",
                                             "\xE2\x80\x98", "\xE2\x80\x99", "\xC2\xBB", "\xC2\xAB"};
    // Marks are compared as bytes and are one to three bytes long; `length` is written only when
    // one is found.
    for (std::string_view mark : marks) {
        if (text.substr(at, mark.size()) == mark) {
            length = mark.size();
            return true;
        }
    }
    return false;
}

}  // namespace

std::string normalizedWord(std::string_view token) {
    // An image word is returned as it stands, along with whatever is attached behind it.
    if (startsWith(token, imageWordOpen))
        return std::string(token);
    std::size_t length = 0;
    // One mark at a time, so that nested ones such as a bracket before a quote all go.
    while (!token.empty() && edgePunctuation(token, 0, length))
        token.remove_prefix(length);
    while (!token.empty()) {
        bool stripped = false;
        // The end is tried with one, two and three bytes, the lengths a mark can have. `length ==
        // back` demands that the mark reaches exactly to the end: in "x,a" the comma two bytes
        // from the end is only one byte long and stays. The token "1).“" loses the quote, then the
        // dot, then the bracket, and "1" is left.
        for (std::size_t back = 1; back <= 3 && back <= token.size(); ++back) {
            if (edgePunctuation(token, token.size() - back, length) && length == back) {
                token.remove_suffix(back);
                stripped = true;
                break;
            }
        }
        if (!stripped)
            break;
    }
    // A token made only of dashes, underscores, equals signs and slashes is no word; one with
    // anything else in it keeps them, as in "und/oder". An empty token passes the loop untouched
    // and ends up empty too.
    std::string_view core = token;
    bool onlyDashes = true;
    for (std::size_t i = 0; i < core.size();) {
        if (core[i] == '-' || core[i] == '_' || core[i] == '=' || core[i] == '/') {
            ++i;
        } else if (startsWith(core.substr(i), "\xE2\x80\x93") || startsWith(core.substr(i), "\xE2\x80\x94")) {
            // En dash and em dash take three bytes each in UTF-8.
            i += 3;
        } else {
            onlyDashes = false;
            break;
        }
    }
    if (onlyDashes)
        return {};
    return std::string(token);
}

void addWords(std::string_view text, std::vector<std::string>& words) {
    // Words are appended to what `words` already holds, in the order of the text; tokens that
    // normalise to nothing leave no gap.
    for (std::string_view token : splitWords(text)) {
        std::string word = normalizedWord(token);
        if (!word.empty())
            words.push_back(std::move(word));
    }
}

std::string imageWord(std::string_view name) {
    std::string word(imageWordOpen);
    // Blanks inside the name are dropped, or the image would fall apart into several words when
    // the text is split: "a b.png" gives "⟨Bild:ab.png⟩".
    for (char c : name)
        if (!isBlank(c))
            word += c;
    word += imageWordClose;
    return word;
}

Window around(std::string_view text, std::size_t begin, std::size_t end, std::size_t before, std::size_t after) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and must not be the first ones of a
    // window.
    auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    // Held at 0, since the unsigned subtraction would wrap round when fewer than `before` bytes
    // stand ahead.
    std::size_t from = begin > before ? begin - before : 0;
    while (from > 0 && continuation(from))
        --from;
    // Cut at the end of the text; both edges then move outwards only, so the window never loses a
    // part of [begin, end).
    std::size_t to = std::min(text.size(), end + after);
    while (to < text.size() && continuation(to))
        ++to;
    return {from, to};
}

}  // namespace normaris::import::fidelity
