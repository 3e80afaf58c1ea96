#include "search/ResultLines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "store/CppSQLite3.h"
#include "text/Encoding.h"
#include "text/SortKey.h"

namespace {

// Offsets are 32 bits: a list of more than 4 GB of text is refused.
std::uint32_t offsetOf(std::size_t size)
{
    if (size > UINT32_MAX)
        throw std::length_error("result list too long");
    return static_cast<std::uint32_t>(size);
}

// How far ahead of the next line addUtf8 fetches its buffers: a few cache
// lines, for a few titles.
constexpr std::size_t textAhead = 256;
constexpr std::size_t linesAhead = 16;

// Eight key bytes, read as a word, turned so that it compares as they do.
std::uint64_t wordOrder(std::uint64_t word)
{
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(word);
    return word;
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
    std::string utf8(text);
    AnsiToUtf8(utf8);
    addUtf8(utf8.data(), utf8.size(), id);
}

void ResultLines::clear()
{
    m_text.clear();
    m_lines.clear();
}

void ResultLines::addUtf8(const char* text, std::size_t length, int id)
{
    // Only copied here: the keys are made for all lines at once when they are
    // sorted, in a loop that stays in the caches, not between database reads.
    // Each text is followed by a zero byte, which ends the loop making its key.
    const std::uint32_t offset = offsetOf(m_text.size());
    m_lines.push_back({offset, offsetOf(length), id});
    m_text.insert(m_text.end(), text, text + length);
    m_text.push_back('\0');
    // Between two lines the database's reading pushes these buffers out of
    // the caches: the room of the lines to come is fetched meanwhile.
    if (m_text.capacity() - m_text.size() > textAhead)
        __builtin_prefetch(m_text.data() + m_text.size() + textAhead, 1);
    if (m_lines.capacity() - m_lines.size() > linesAhead)
        __builtin_prefetch(m_lines.data() + m_lines.size() + linesAhead, 1);
}

std::string ResultLines::text(std::size_t line) const
{
    std::string text;
    std::string_view utf8 = utf8Text(m_lines[line]);
    utf8 = utf8.substr(0, utf8.find('\0'));
    appendUtf8AsAnsi(text, utf8.data(), utf8.size());
    return text;
}

namespace {

constexpr std::size_t keyWords = normaris::text::keyBeginningBytes / 8;
static_assert(keyWords * 8 == normaris::text::keyBeginningBytes);

// Merge sort, bottom-up from short runs sorted by insertion. The hits come
// in the library's order, regulation by regulation and paragraph by
// paragraph, so long runs are in order already: merging them rarely guesses
// wrong, and two runs already in order are only copied.
template <class Less>
void mergeSort(std::vector<std::uint32_t>& lines, std::vector<std::uint32_t>& buffer, const Less& less)
{
    constexpr std::size_t run = 16;
    const std::size_t n = lines.size();
    for (std::size_t first = 0; first < n; first += run) {
        const std::size_t last = std::min(first + run, n);
        for (std::size_t i = first + 1; i < last; ++i)
            for (std::size_t k = i; k > first && less(lines[k], lines[k - 1]); --k)
                std::swap(lines[k], lines[k - 1]);
    }
    buffer.resize(n);
    for (std::size_t width = run; width < n; width *= 2) {
        for (std::size_t first = 0; first < n; first += 2 * width) {
            const std::size_t middle = std::min(first + width, n), last = std::min(first + 2 * width, n);
            const auto from = lines.begin();
            if (middle == last || !less(lines[middle], lines[middle - 1]))
                std::copy(from + first, from + last, buffer.begin() + first);
            else
                std::merge(from + first, from + middle, from + middle, from + last, buffer.begin() + first, less);
        }
        lines.swap(buffer);
    }
}

// Working space of the sorts of this thread, kept for the next one, so that
// a search over the whole library does not start on fresh memory.
struct Scratch {
    std::vector<std::uint64_t> keys;
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> buffer;
};

Scratch& scratch()
{
    thread_local Scratch space;
    return space;
}

}  // namespace

void ResultLines::sort()
{
    Scratch& space = scratch();
    // The beginnings of the lines' primary keys, as words that compare as
    // their bytes do.
    std::vector<std::uint64_t>& keys = space.keys;
    keys.resize(m_lines.size() * keyWords);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const std::string_view text = utf8Text(m_lines[i]);
        unsigned char key[normaris::text::keyBeginningBytes];
        normaris::text::utf8KeyBeginning(text.data(), text.size(), key);
        for (std::size_t word = 0; word < keyWords; ++word) {
            std::uint64_t bytes;
            std::memcpy(&bytes, key + 8 * word, sizeof bytes);
            keys[i * keyWords + word] = wordOrder(bytes);
        }
    }
    const auto keyOf = [&](std::uint32_t line) { return keys.data() + std::size_t{line} * keyWords; };
    // order[k]: the line that goes to k.
    std::vector<std::uint32_t>& order = space.order;
    order.resize(m_lines.size());
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    mergeSort(order, space.buffer, [&](std::uint32_t a, std::uint32_t b) {
        return std::lexicographical_compare(keyOf(a), keyOf(a) + keyWords, keyOf(b), keyOf(b) + keyWords);
    });

    // Lines whose key beginnings are equal: their whole keys (primary key,
    // then accents), then their program texts, then the ids.
    struct Tie {
        std::string key;
        std::string text;
        std::uint32_t line;
    };
    std::vector<Tie> ties;
    const auto sameBeginning = [&](std::uint32_t a, std::uint32_t b) {
        return std::equal(keyOf(a), keyOf(a) + keyWords, keyOf(b));
    };
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        while (last < order.size() && sameBeginning(order[first], order[last]))
            ++last;
        if (last - first > 1) {
            ties.clear();
            for (std::size_t k = first; k < last; ++k) {
                Tie tie{{}, text(order[k]), order[k]};
                normaris::text::appendSortKey(tie.text.data(), tie.text.size(), tie.key);
                ties.push_back(std::move(tie));
            }
            std::sort(ties.begin(), ties.end(), [&](const Tie& a, const Tie& b) {
                if (const int c = a.key.compare(b.key))
                    return c < 0;
                if (const int c = a.text.compare(b.text))
                    return c < 0;
                return m_lines[a.line].id < m_lines[b.line].id;
            });
            for (std::size_t k = 0; k < ties.size(); ++k)
                order[first + k] = ties[k].line;
        }
        first = last;
    }

    // The lines into that order, in place, cycle by cycle.
    constexpr std::uint32_t placed = UINT32_MAX;
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == placed)
            continue;
        const Line first = m_lines[start];
        for (std::size_t k = start;;) {
            const std::size_t from = order[k];
            order[k] = placed;
            if (from == start) {
                m_lines[k] = first;
                break;
            }
            m_lines[k] = m_lines[from];
            k = from;
        }
    }
}

void readFullTextRows(CppSQLite3Query& query, ResultLines& lines)
{
    for (; !query.atEnd(); query.next()) {
        // The title's bytes with their length as the database keeps it, so
        // that they are not counted here (a NULL title has none).
        int length = 0;
        const auto* title = reinterpret_cast<const char*>(query.blobValue(1, length));
        lines.addUtf8(title ? title : "", title && length > 0 ? static_cast<std::size_t>(length) : 0,
                      query.intValue(0, 0));
    }
}
