#pragma once

// The keyword list in German order: case ignored, umlauts beside their base
// letters, numbers by value (the order of the result lists, SortKey.h).
// The file orders keywords by their bytes, which puts lower-case keywords in
// a zone of their own and "Ü..." after "Z", so the order is made in memory
// from all keywords when the list opens.

#include <string>
#include <vector>

#include "store/IntString.h"

class CppSQLite3DB;

namespace search {

class KeywordOrder {
public:
    // Reads every keyword's id and text (program text). Throws
    // CppSQLite3Exception.
    explicit KeywordOrder(CppSQLite3DB& db);

    int count() const { return static_cast<int>(m_rows.size()); }
    // The row of the first keyword that sorts at or after the typed text: a
    // whole keyword selects itself, a beginning the first that continues it.
    int find(const std::string& typed) const;
    // Fills the rows from..to-1 that the cache lacks.
    void load(KeywordCache& cache, int from, int to) const;

private:
    struct Row {
        std::string key;
        std::string text;
        int id;
    };
    std::vector<Row> m_rows;
};

}  // namespace search
