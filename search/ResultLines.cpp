#include "search/ResultLines.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "search/SortKey.h"
#include "store/CppSQLite3.h"
#include "store/Encoding.h"

namespace {

// Offsets are 32 bits: a list of more than 4 GB of text is refused.
std::uint32_t offsetOf(std::size_t size)
{
    if (size > UINT32_MAX)
        throw std::length_error("result list too long");
    return static_cast<std::uint32_t>(size);
}

}  // namespace

ResultLines::ResultLines(const CIntStringList& list)
{
    m_lines.reserve(list.size());
    for (const CIntString& item : list)
        add(item.text, item.value);
}

void ResultLines::add(std::string_view text, int id)
{
    const std::uint32_t offset = offsetOf(m_text.size());
    m_text.append(text);
    m_lines.push_back({offset, offsetOf(m_text.size()) - offset, id});
}

void ResultLines::addUtf8(const char* text, std::size_t length, int id)
{
    const std::uint32_t offset = offsetOf(m_text.size());
    appendUtf8AsAnsi(m_text, text, length);
    m_lines.push_back({offset, offsetOf(m_text.size()) - offset, id});
}

namespace {

struct Entry {
    const unsigned char* key;  // primary key
    std::uint32_t length;
    std::uint32_t line;
};

inline int byteAt(const Entry& e, std::size_t depth) { return depth < e.length ? e.key[depth] : 0; }

// Compares the keys from `depth` on.
inline bool keyLess(const Entry& a, const Entry& b, std::size_t depth)
{
    const std::size_t n = std::min(a.length, b.length);
    if (depth < n) {
        if (const int c = std::memcmp(a.key + depth, b.key + depth, n - depth))
            return c < 0;
    }
    return a.length < b.length;
}

// Three-way radix quicksort: the titles of one regulation share long
// beginnings, which it never compares twice.
void radixSort(Entry* a, std::size_t n, std::size_t depth)
{
    while (n > 1) {
        if (n < 12) {
            for (std::size_t i = 1; i < n; ++i)
                for (std::size_t k = i; k > 0 && keyLess(a[k], a[k - 1], depth); --k)
                    std::swap(a[k], a[k - 1]);
            return;
        }
        const int x = byteAt(a[0], depth), y = byteAt(a[n / 2], depth), z = byteAt(a[n - 1], depth);
        const int pivot = std::max(std::min(x, y), std::min(std::max(x, y), z));
        std::size_t lt = 0, i = 0, gt = n;
        while (i < gt) {
            const int c = byteAt(a[i], depth);
            if (c < pivot)
                std::swap(a[lt++], a[i++]);
            else if (c > pivot)
                std::swap(a[i], a[--gt]);
            else
                ++i;
        }
        radixSort(a, lt, depth);
        radixSort(a + gt, n - gt, depth);
        if (pivot == 0)
            return;  // the keys in the middle are equal
        a += lt;
        n = gt - lt;
        ++depth;
    }
}

}  // namespace

void ResultLines::sort()
{
    // Primary keys first, for all lines in one buffer; the accents only
    // where primary keys are equal.
    std::string keys;
    keys.reserve(m_text.size() + m_text.size() / 2 + 256);
    std::vector<std::uint32_t> offsets(m_lines.size() + 1);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        offsets[i] = offsetOf(keys.size());
        search::appendPrimaryKey(m_text.data() + m_lines[i].offset, m_lines[i].length, keys);
    }
    offsets[m_lines.size()] = offsetOf(keys.size());
    const auto* keyData = reinterpret_cast<const unsigned char*>(keys.data());
    std::vector<Entry> entries(m_lines.size());
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        entries[i] = {keyData + offsets[i], offsets[i + 1] - offsets[i], static_cast<std::uint32_t>(i)};
    radixSort(entries.data(), entries.size(), 0);

    // Equal primary keys: accents, then the texts, then the ids.
    std::string accentsA, accentsB;
    auto tieLess = [&](const Entry& a, const Entry& b) {
        accentsA.clear();
        accentsB.clear();
        search::appendAccentKey(m_text.data() + m_lines[a.line].offset, m_lines[a.line].length, accentsA);
        search::appendAccentKey(m_text.data() + m_lines[b.line].offset, m_lines[b.line].length, accentsB);
        if (const int c = accentsA.compare(accentsB))
            return c < 0;
        if (const int c = text(a.line).compare(text(b.line)))
            return c < 0;
        return m_lines[a.line].id < m_lines[b.line].id;
    };
    for (std::size_t first = 0; first < entries.size();) {
        std::size_t last = first + 1;
        while (last < entries.size() && entries[last].length == entries[first].length &&
               std::memcmp(entries[last].key, entries[first].key, entries[first].length) == 0)
            ++last;
        if (last - first > 1)
            std::sort(entries.begin() + static_cast<std::ptrdiff_t>(first),
                      entries.begin() + static_cast<std::ptrdiff_t>(last), tieLess);
        first = last;
    }

    std::vector<Line> sorted;
    sorted.reserve(m_lines.size());
    for (const Entry& entry : entries)
        sorted.push_back(m_lines[entry.line]);
    m_lines.swap(sorted);
}

void readFullTextRows(CppSQLite3Query& query, ResultLines& lines)
{
    for (; !query.atEnd(); query.next()) {
        const char* title = query.textValue(1, "");
        lines.addUtf8(title, std::strlen(title), query.intValue(0, 0));
    }
}
