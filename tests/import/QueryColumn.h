#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Sql.h"

namespace normaris::import::test {

// The first column of every row of sql, read straight from the file; none
// when the file or the statement is refused.
inline std::vector<std::string> column(const std::filesystem::path& database, const std::string& sql)
{
    try {
        return normaris::test::Sql(database, normaris::test::Sql::Mode::ReadOnly).column(sql);
    } catch (const normaris::build::SqliteError&) {
        return {};
    }
}

}  // namespace normaris::import::test
