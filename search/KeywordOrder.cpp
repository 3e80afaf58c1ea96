/*
 * Reads all keywords into memory and sorts them once by a sort key; lookups of typed text and the
 * filling of the cache then work on that array.
 */
#include "search/KeywordOrder.h"

#include <algorithm>

#include "store/CppSQLite3.h"
#include "text/SortKey.h"

namespace search {

using normaris::text::appendSortKey;

KeywordOrder::KeywordOrder(CppSQLite3DB& db)
{
    CppSQLite3Query rows = db.query("SELECT keywordID, keyword FROM keywords");
    for (; !rows.atEnd(); rows.next()) {
        Row row{std::string(), rows.textValue(1, ""), rows.intValue(0, 0)};
        appendSortKey(row.text.data(), row.text.size(), row.key);
        m_rows.push_back(std::move(row));
    }
    // Text and then id break ties between equal keys, so the order doesn't depend on how the rows
    // arrived.
    std::sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return a.text != b.text ? a.text < b.text : a.id < b.id;
    });
}

int KeywordOrder::find(const std::string& typed) const
{
    std::string key;
    appendSortKey(typed.data(), typed.size(), key);
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), key,
                                     [](const Row& row, const std::string& k) { return row.key < k; });
    // When every keyword sorts before the typed text, this is the number of rows, one past the
    // last.
    return static_cast<int>(it - m_rows.begin());
}

void KeywordOrder::load(KeywordCache& cache, int from, int to) const
{
    // Clamped at both ends: -2 to 3 covers rows 0, 1 and 2.
    for (int row = std::max(0, from); row < to && row < count(); ++row)
        if (!hasCachedRow(cache, row))
            cache[row] = CIntString{m_rows[static_cast<std::size_t>(row)].text, m_rows[static_cast<std::size_t>(row)].id};
}

}  // namespace search
