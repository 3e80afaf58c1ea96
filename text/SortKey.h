#pragma once

// The order of the search's lists: alphabetical the way a German reader
// expects it, ignoring case. Umlauts and other accented letters sort beside
// their base letters (after them where all else is equal), ß as ss (after
// ss where all else is equal), Æ and Œ as AE and OE, numbers by their value
// (§ 2 before § 10), blanks and punctuation before digits, digits before
// letters. It is the order of the German collation of QCollator with case
// ignored and numeric mode on, for the characters of Windows-1252 that list
// lines consist of, computed much faster: keys compare as plain bytes; texts
// whose keys are equal differ only in case, in signs it takes alike (ª and
// a) or in what it ignores (controls, the soft hyphen).

#include <cstddef>
#include <string>

namespace normaris::text {

// Appends the key of a text (program text, Windows-1252) to `key`: its
// primary key, a byte 0x01, its accent key. Primary keys hold no zero byte;
// texts with equal primary keys have accent keys of the same length.
void appendSortKey(const char* text, std::size_t length, std::string& key);

// The beginning of the primary key of UTF-8 text, converted as
// appendUtf8AsAnsi converts it: its first keyBeginningBytes bytes, zeros
// after a shorter key. Most lines differ early, so beginnings order them;
// only lines with equal beginnings need their whole keys. A zero byte ends
// the text, as it ends a C string; one must follow it.
constexpr std::size_t keyBeginningBytes = 32;
void utf8KeyBeginning(const char* utf8, std::size_t length, unsigned char* key);

}  // namespace normaris::text
