#pragma once

// The lines of the search's result lists: a text (program text) and a topic,
// keyword or category id each, kept in one buffer, and sorted the way a
// German reader expects of an alphabetical list that ignores case (see
// SortKey.h). Shared by the windows and "normaris-build search", so that
// both list the same hits in the same order.
//
// The texts are kept as the UTF-8 the database holds and converted when a
// line is shown: a search over the whole library reads thousands of lines
// that nobody scrolls to.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/IntString.h"

class CppSQLite3Query;

class ResultLines {
public:
    ResultLines() = default;
    explicit ResultLines(const CIntStringList& list);

    // A zero byte ends a text, as it ends a C string.
    void add(std::string_view text, int id);
    // UTF-8 text, converted as Utf8ToAnsi converts it.
    void addUtf8(const char* text, std::size_t length, int id);

    // Room for lines and their texts' bytes ahead: a long list then grows
    // without being copied.
    void reserve(std::size_t lines, std::size_t textBytes)
    {
        m_lines.reserve(lines);
        m_text.reserve(textBytes);
    }

    // Alphabetical; texts of equal keys in byte order, equal texts by id.
    void sort();
    // Empties the list but keeps its buffers: a list refilled for the next
    // search does not start on fresh memory, which costs more than sorting.
    void clear();

    std::size_t size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    // Program text, as Utf8ToAnsi makes it.
    std::string text(std::size_t line) const;
    int id(std::size_t line) const { return m_lines[line].id; }
    // Fetches the line's text into the caches for a later read.
    void prefetch(std::size_t line) const { __builtin_prefetch(m_text.data() + m_lines[line].offset); }
    // The text as the database gave it, up to a zero byte.
    std::string_view utf8(std::size_t line) const
    {
        const std::string_view text = utf8Text(m_lines[line]);
        return text.substr(0, text.find('\0'));
    }

private:
    struct Line {
        std::uint32_t offset;
        std::uint32_t length;
        int id;
    };
    std::string_view utf8Text(const Line& line) const
    {
        return std::string_view(m_text.data() + line.offset, line.length);
    }

    std::vector<char> m_text;
    std::vector<Line> m_lines;
};

// Appends the rows of a full-text query in the order it yields them: the
// title (NULL: empty) as program text, the topic id (NULL: 0).
void readFullTextRows(CppSQLite3Query& query, ResultLines& lines);
