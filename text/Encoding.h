#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Program texts, dialog contents and file paths are Windows-1252 ("ANSI");
// SQLite and the content database speak UTF-8. These convert in place.
// Characters Windows-1252 lacks become '?', as do malformed UTF-8 sequences.
void AnsiToUtf8(std::string& text);
void Utf8ToAnsi(std::string& text);

// Appends UTF-8 text converted as Utf8ToAnsi converts it.
void appendUtf8AsAnsi(std::string& out, const char* text, std::size_t length);

// Appends UTF-8 text as it reads after Utf8ToAnsi and AnsiToUtf8, what a
// list shows of it: characters Windows-1252 lacks become '?'. Without the
// copy in between.
void appendUtf8ThroughAnsi(std::string& out, const char* text, std::size_t length);

// The Unicode code point of one Windows-1252 byte.
char32_t ansiCodePoint(unsigned char byte);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// Copies for expression use: ansi("Kann Datei ...") turns a UTF-8 literal of
// the source code into program text.
std::string ansi(const char* utf8);
std::string utf8(const std::string& ansiText);

// The value of a hexadecimal digit, or -1.
int hexDigitValue(char c);

// Each "%XX" of two hexadecimal digits as the byte it stands for; anything
// else, a lone or malformed "%" included, as it stands.
std::string percentDecoded(std::string_view text);
