#pragma once

// What the preparing and the rendering half of the Markdown conversion share:
// the marks the first leaves in the text for the second.

#include <string>
#include <string_view>
#include <vector>

#include "tools/import/Markdown.h"

namespace normaris::import {

// From this many columns on a table is too wide for a page of text.
inline constexpr std::size_t wideTableColumns = 7;

// Private-use characters that carry marks through md4c as text.
inline constexpr std::string_view noteOpen = "\xEE\x80\x80";   // U+E000 number U+E001
inline constexpr std::string_view noteClose = "\xEE\x80\x81";
inline constexpr std::string_view labelOpen = "\xEE\x80\x82";  // U+E002 "27." U+E003
inline constexpr std::string_view labelClose = "\xEE\x80\x83";
inline constexpr std::string_view blockOpen = "\xEE\x80\x84";  // U+E004 "T3" (table), "R-" / "R=" (rule) U+E005
inline constexpr std::string_view blockClose = "\xEE\x80\x85";
// An escaped star ("\*"), so that a star md4c hands back as text is known
// to be written in the source, and a pair of them to be emphasis left over.
inline constexpr std::string_view literalStar = "\xEE\x80\x86";

// Bullet character the numbered and lettered lists are rewritten to; the
// corpus uses * and - for its bullets.
inline constexpr char labelBullet = '+';

// Inline rewriting of one line of text (footnote marks, stray emphasis, underscores).
void rewriteInline(std::string_view line, std::string& out, FootnoteMarks& marks);
// "1 | 2 | 3", "1. | 2.", "Spalte 1 | Spalte 2": a row that numbers the columns.
bool numbersColumns(const std::vector<ListTable::Cell>& row);

}  // namespace normaris::import
