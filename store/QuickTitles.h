#pragma once

// The quick search's title index, shared by the builder that writes it and
// the search that reads it. A library without it still opens; the search
// then reads the titles of its best hits instead.
inline constexpr const char* quickTitlesTable = "quicktitles";
inline constexpr const char* quickTitlesTableSql =
    "CREATE VIRTUAL TABLE quicktitles USING fts4(title, heads, content=\"\", "
    "tokenize=unicode61 \"remove_diacritics=0\")";
