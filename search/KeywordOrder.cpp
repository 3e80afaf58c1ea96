#include "search/KeywordOrder.h"

#include <algorithm>
#include <cstdint>

#include "store/CppSQLite3.h"
#include "text/SortKey.h"

namespace search {

using normaris::text::appendSortKey;

namespace {

struct Sorted {
    std::string key;
    const std::string* text;
    int id;
};

bool before(const std::string& aKey, const std::string& aText, int aId, const std::string& bKey,
            const std::string& bText, int bId)
{
    if (aKey != bKey)
        return aKey < bKey;
    return aText != bText ? aText < bText : aId < bId;
}

std::string keyOf(const std::string& text)
{
    std::string key;
    appendSortKey(text.data(), text.size(), key);
    return key;
}

}  // namespace

std::vector<int> KeywordOrder::sortedIds(std::vector<std::pair<int, std::string>> keywords)
{
    std::vector<Sorted> rows;
    rows.reserve(keywords.size());
    for (const auto& [id, text] : keywords)
        rows.push_back(Sorted{keyOf(text), &text, id});
    std::sort(rows.begin(), rows.end(),
              [](const Sorted& a, const Sorted& b) { return before(a.key, *a.text, a.id, b.key, *b.text, b.id); });
    std::vector<int> ids;
    ids.reserve(rows.size());
    for (const Sorted& row : rows)
        ids.push_back(row.id);
    return ids;
}

KeywordOrder::KeywordOrder(CppSQLite3DB& db) : m_db(db)
{
    if (readStored())
        return;
    CppSQLite3Query rows = db.query("SELECT keywordID, keyword FROM keywords");
    for (; !rows.atEnd(); rows.next()) {
        Row row{std::string(), rows.textValue(1, ""), rows.intValue(0, 0)};
        appendSortKey(row.text.data(), row.text.size(), row.key);
        m_rows.push_back(std::move(row));
    }
    std::sort(m_rows.begin(), m_rows.end(),
              [](const Row& a, const Row& b) { return before(a.key, a.text, a.id, b.key, b.text, b.id); });
}

// The stored order is used only when it holds every keyword once.
bool KeywordOrder::readStored()
{
    if (!m_db.hasTable(keywordOrderTable))
        return false;
    const int keywords = m_db.queryInt("SELECT COUNT(*) FROM keywords");
    const int highest = m_db.queryInt("SELECT MAX(keywordID) FROM keywords");
    CppSQLite3Query row = m_db.query("SELECT ids FROM keywordorder LIMIT 1");
    if (row.atEnd())
        return false;
    int bytes = 0;
    const unsigned char* blob = row.blobValue(0, bytes);
    if (bytes < 0 || bytes % 4 != 0 || bytes / 4 != keywords || (bytes > 0 && !blob) || highest < keywords)
        return false;
    std::vector<int> ids(static_cast<std::size_t>(bytes / 4));
    std::vector<bool> seen(static_cast<std::size_t>(highest) + 1, false);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const unsigned char* at = blob + 4 * i;
        const std::uint32_t id = static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                                 static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
        if (id == 0 || id > static_cast<std::uint32_t>(highest) || seen[id])
            return false;
        seen[id] = true;
        ids[i] = static_cast<int>(id);
    }
    m_ids = std::move(ids);
    m_stored = true;
    return true;
}

int KeywordOrder::count() const { return static_cast<int>(m_stored ? m_ids.size() : m_rows.size()); }

std::string KeywordOrder::textOf(int id) const
{
    CppSQLite3Statement st = m_db.prepare("SELECT keyword FROM keywords WHERE keywordID = ?");
    st.bindInt(1, id);
    CppSQLite3Query row = st.query();
    return row.atEnd() ? std::string() : std::string(row.textValue(0, ""));
}

int KeywordOrder::find(const std::string& typed) const
{
    const std::string key = keyOf(typed);
    if (m_stored) {
        // About 17 keywords read for 75,000.
        const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), key,
                                         [this](int id, const std::string& k) { return keyOf(textOf(id)) < k; });
        return static_cast<int>(it - m_ids.begin());
    }
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), key,
                                     [](const Row& row, const std::string& k) { return row.key < k; });
    return static_cast<int>(it - m_rows.begin());
}

void KeywordOrder::load(KeywordCache& cache, int from, int to) const
{
    for (int row = std::max(0, from); row < to && row < count(); ++row) {
        if (hasCachedRow(cache, row))
            continue;
        const auto at = static_cast<std::size_t>(row);
        if (m_stored)
            cache[row] = CIntString{textOf(m_ids[at]), m_ids[at]};
        else
            cache[row] = CIntString{m_rows[at].text, m_rows[at].id};
    }
}

}  // namespace search
