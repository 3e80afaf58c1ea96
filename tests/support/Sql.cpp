/*
 * Wraps one SQLite connection for fixtures: the constructor opens it, the destructor closes it,
 * and the reads prepare a statement, bind the parameters and step through the result. HeldLock
 * owns such a connection and keeps a transaction open on it until it is released. Statements from
 * prepare() run on the connection, so they must end before their Sql does.
 */
#include "tests/support/Sql.h"

namespace normaris::test {

namespace {

int openFlags(Sql::Mode mode)
{
    switch (mode) {
    case Sql::Mode::ReadOnly:
        return SQLITE_OPEN_READONLY;
    case Sql::Mode::ReadWrite:
        return SQLITE_OPEN_READWRITE;
    case Sql::Mode::Create:
        break;
    }
    return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
}

void bindAll(build::Statement& statement, const std::vector<std::string>& params)
{
    // SQLite numbers parameters from 1, so params[0] goes to the first placeholder.
    for (std::size_t i = 0; i < params.size(); ++i)
        statement.bind(static_cast<int>(i + 1), params[i]);
}

}  // namespace

Sql::Sql(const std::filesystem::path& path, Mode mode)
{
    if (sqlite3_open_v2(path.c_str(), &m_db, openFlags(mode), nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed here, because the destructor does not run after a throwing constructor. The text
        // is copied first, as it belongs to the connection.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw build::SqliteError("cannot open " + path.string() + ": " + message);
    }
}

Sql::~Sql() { sqlite3_close(m_db); }

void Sql::exec(const std::string& sql) { build::execute(m_db, sql.c_str()); }

build::Statement Sql::prepare(const std::string& sql) { return build::Statement(m_db, sql.c_str()); }

std::vector<std::vector<std::string>> Sql::rows(const std::string& sql, const std::vector<std::string>& params)
{
    build::Statement statement = prepare(sql);
    bindAll(statement, params);
    std::vector<std::vector<std::string>> out;
    while (statement.step()) {
        std::vector<std::string> row;
        for (int c = 0; c < statement.columnCount(); ++c)
            row.push_back(statement.isNull(c) ? "<null>" : statement.text(c));
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<std::string> Sql::column(const std::string& sql, const std::vector<std::string>& params)
{
    build::Statement statement = prepare(sql);
    bindAll(statement, params);
    std::vector<std::string> out;
    while (statement.step())
        out.push_back(statement.text(0));
    return out;
}

long long Sql::integer(const std::string& sql, const std::vector<std::string>& params, long long none)
{
    build::Statement statement = prepare(sql);
    bindAll(statement, params);
    return statement.step() ? statement.integer(0) : none;
}

HeldLock::HeldLock(const std::filesystem::path& path)
{
    m_sql.emplace(path);
    // EXCLUSIVE takes the lock at once; a plain BEGIN would wait for the first access.
    m_sql->exec("BEGIN EXCLUSIVE");
}

HeldLock::~HeldLock() { release(); }

void HeldLock::release()
{
    if (m_sql) {
        // The plain C call ignores an error instead of throwing, since the destructor comes
        // through here too.
        sqlite3_exec(m_sql->handle(), "COMMIT", nullptr, nullptr, nullptr);
        m_sql.reset();
    }
}

void setBusyTimeout(sqlite3* connection, int milliseconds) { sqlite3_busy_timeout(connection, milliseconds); }

}  // namespace normaris::test
