#pragma once

// The order of the search's lists: alphabetical the way a German reader
// expects it, ignoring case. Umlauts and other accented letters sort beside
// their base letters (after them where all else is equal), ß as ss, Æ and Œ
// as AE and OE, numbers by their value (§ 2 before § 10), blanks and
// punctuation before digits, digits before letters. It is the order of the
// German collation of QCollator with case ignored and numeric mode on, for
// the characters of Windows-1252 that list lines consist of, computed much
// faster: keys compare as plain bytes; texts whose keys are equal differ in
// case or in the way of writing ß and ss.

#include <cstddef>
#include <string>

namespace search {

// Appends the key of a text (program text, Windows-1252) to `key`: its
// primary key, a byte 0x01, its accent key.
void appendSortKey(const char* text, std::size_t length, std::string& key);

// The two levels on their own. Primary keys hold no zero byte; texts with
// equal primary keys have accent keys of the same length.
void appendPrimaryKey(const char* text, std::size_t length, std::string& key);
void appendAccentKey(const char* text, std::size_t length, std::string& key);

}  // namespace search
