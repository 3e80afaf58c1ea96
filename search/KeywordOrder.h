#pragma once

// The keyword list in German order: case ignored, umlauts beside their base
// letters, numbers by value (the order of the result lists, SortKey.h).
// The file orders keywords by their bytes, which puts lower-case keywords in
// a zone of their own and "Ü..." after "Z". The builder stores the German
// order with the library (table keywordorder), so the list reads it and
// fetches only the rows it shows; for a library without it, the order is
// made in memory from all keywords when the list opens.

#include <string>
#include <utility>
#include <vector>

#include "store/IntString.h"

class CppSQLite3DB;

namespace search {

// One row: the keyword ids in German order, 4 bytes little-endian each.
inline constexpr const char* keywordOrderTable = "keywordorder";
inline constexpr const char* keywordOrderTableSql = "CREATE TABLE keywordorder(ids BLOB NOT NULL)";

class KeywordOrder {
public:
    // Throws CppSQLite3Exception. The connection must outlive the order.
    explicit KeywordOrder(CppSQLite3DB& db);

    int count() const;
    // The row of the first keyword that sorts at or after the typed text: a
    // whole keyword selects itself, a beginning the first that continues it.
    int find(const std::string& typed) const;
    // Fills the rows from..to-1 that the cache lacks.
    void load(KeywordCache& cache, int from, int to) const;
    // Whether the order came from the library (false: sorted in memory).
    bool stored() const { return m_stored; }

    // The ids of (id, keyword) pairs (program text) in German order.
    static std::vector<int> sortedIds(std::vector<std::pair<int, std::string>> keywords);

private:
    bool readStored();
    std::string textOf(int id) const;

    struct Row {
        std::string key;
        std::string text;
        int id;
    };
    CppSQLite3DB& m_db;
    bool m_stored = false;
    std::vector<Row> m_rows;  // in memory
    std::vector<int> m_ids;   // stored: the texts are read as rows are shown
};

}  // namespace search
