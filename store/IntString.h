#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// One line of a list dialog: its text (program text) and a keyword, category
// or topic id.
struct CIntString {
    std::string text;
    int value = 0;
};

using CIntStringList = std::vector<CIntString>;

// Rows of the keyword list fetched so far, by row index. An entry with id 0
// and an empty text counts as missing.
using KeywordCache = std::unordered_map<int, CIntString>;

inline bool hasCachedRow(const KeywordCache& cache, int row)
{
    const auto found = cache.find(row);
    return found != cache.end() && (found->second.value != 0 || !found->second.text.empty());
}
