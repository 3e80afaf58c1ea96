#pragma once

// Small string helpers of the statute importer (UTF-8 throughout).

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "text/Ascii.h"
#include "text/Html.h"

namespace normaris::import {

using text::appendHtmlEscaped;
using text::asciiLower;
using text::htmlEscaped;
using text::isAlpha;
using text::isDigit;
using text::isLower;
using text::isUpper;
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view text);
bool isBlankLine(std::string_view line);
// The blanks a line starts with.
std::size_t indentOf(std::string_view line);
// Lines without their line ends (\n or \r\n).
std::vector<std::string_view> splitLines(std::string_view text);

inline bool isOneOf(std::string_view token, std::initializer_list<std::string_view> list) {
    for (std::string_view item : list)
        if (token == item)
            return true;
    return false;
}

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
// Lower case for the letters German texts use (A-Z, Ä, Ö, Ü).
std::string germanLower(std::string_view text);

// Starts with a capital letter (A-Z, Ä, Ö, Ü).
bool capitalised(std::string_view word);

// The words of a text: runs of characters between blanks, tabs and line breaks.
std::vector<std::string_view> splitWords(std::string_view text);

// Runs of blanks, tabs and line breaks become one blank; ends trimmed.
std::string collapseWhitespace(std::string_view text);

// Cuts a long text at a word boundary and appends an ellipsis.
std::string shortened(std::string_view text, std::size_t maxBytes);

// Characters Windows-1252 lacks are replaced by near equivalents where there
// is one (dashes, spaces, quotes) and dropped otherwise; keywords must fit
// into it.
std::string fitWindows1252(std::string_view text);

}  // namespace normaris::import
