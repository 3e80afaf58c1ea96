/*
 * Opens and checks the library file, opens or creates the user's prefs.dat, and hands out topics,
 * images and resources by id. Both constructors go through open(), which closes both connections
 * on any failure. Compressed content is found by a cached statement, passes through inflateRow,
 * where its stored length is checked, and only then reaches the caller's string or sink. Paths are
 * mostly kept as program text and turned into UTF-8 for each system call.
 */
#include "store/ContentDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "store/Exceptions.h"
#include "store/Inflate.h"
#include "text/Encoding.h"

namespace {

// The German literals are UTF-8 while the argument is program text, so the pattern is converted
// first and the message ends up in one encoding. The pattern must hold exactly one %s; the result
// is then shorter than pattern and argument together, so nothing is cut off.
std::string format(const char* utf8Format, const std::string& argument)
{
    const std::string pattern = ansi(utf8Format);
    std::string out(pattern.size() + argument.size() + 32, '\0');
    const int n = std::snprintf(out.data(), out.size(), pattern.c_str(), argument.c_str());
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// Takes one %s followed by one %d, in that order. The 32 spare bytes cover the number, which needs
// at most 11 characters ("-2147483648").
std::string format(const char* utf8Format, const std::string& argument, int number)
{
    const std::string pattern = ansi(utf8Format);
    std::string out(pattern.size() + argument.size() + 32, '\0');
    const int n = std::snprintf(out.data(), out.size(), pattern.c_str(), argument.c_str(), number);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// The tables the viewer reads, in the order they are checked.
constexpr const char* kContentTables[] = {
    "categories", "images",        "keywords",         "navigation",     "printgroup",
    "resources",  "topic_categories", "topic_ids", "topic_keywords", "topics",
};

// Only a regular file counts; opening without blocking, so that a FIFO or a
// device in its place is refused at once instead of hanging the start.
bool probeReadable(const std::string& ansiPath)
{
    const int fd = ::open(utf8(ansiPath).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info {};
    // Asks the open descriptor rather than the path, so the answer concerns the very file that was
    // just opened.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

// Another program holding a lock past the busy timeout is not damage.
bool isLockedOut(const CppSQLite3Exception& e)
{
    return e.code() == SQLITE_BUSY || e.code() == SQLITE_LOCKED;
}

// Every page loads its style sheets, scripts and pictures, so the statement
// is compiled once.
void fetchBlob(CppSQLite3DB& db, CachedStatement& cached, const std::string& id, ByteSink& sink)
{
    CppSQLite3Statement& statement = cached.begin(db);
    statement.bindText(1, id);
    CppSQLite3Query query = statement.query();
    if (query.atEnd())
        throw DataNotFoundException();
    int length = 0;
    const std::unique_ptr<char[]> buffer = ContentDatabase::inflateRow(query, length);
    // The sink gets nothing until the whole blob is inflated and its length checked, so a damaged
    // row never delivers a partial picture or script.
    sink.append(buffer.get(), static_cast<std::size_t>(length));
}

// mkdir -p; true when the folder exists afterwards.
bool makeDirectories(const std::string& path)
{
    // The search starts at 1 to pass over the leading slash. "/home/u/.local" tries "/home", then
    // "/home/u", and when no slash is left substr(0, npos) yields the full path for the last
    // round.
    for (std::size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
        const std::string part = path.substr(0, pos);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (pos == std::string::npos)
            break;
    }
    struct stat info {};
    // mkdir reports EEXIST for a plain file of that name too, so only this check proves that the
    // path is a folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string damagedUserStoreMessage(const std::string& path)
{
    return format("Die Tabellen für die Lesezeichen und Anmerkungen in der Datei\n   %s\nkonnten nicht angelegt werden. "
                  "Die Datei ist womöglich beschädigt.",
                  path);
}

std::string userDataBaseFolder()
{
    // A value that is unset, empty or relative is passed over, and HOME is tried under the same
    // condition.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return std::string(home) + "/.local/share";
    return std::string();
}

ContentDatabase::ContentDatabase(const std::string& path) { open(path, true); }

ContentDatabase::ContentDatabase(const std::string& path, ContentOnly) { open(path, false); }

// The order decides what a failed start leaves behind: a file that is no database is refused
// before prefs.dat is touched, while a missing content table is noticed only after the user store
// has been opened or created.
void ContentDatabase::open(const std::string& path, bool withUserStore)
{
    try {
        if (!probeReadable(path))
            throw DatabaseException(format("Kann Datei '%s' nicht öffnen", path));

        try {
            const int flags = withUserStore ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
            m_content.open(path.c_str(), flags);
            // A tool's checks in one read, where each would be a transaction
            // of its own: locks taken and given back, the journal looked for.
            if (!withUserStore)
                m_content.execute("BEGIN");
            // SQLite opens files lazily and a plain BEGIN takes no lock, so a locked file or one
            // that is no database typically shows itself at this first read, still inside the
            // inner try that words the message.
            if (!m_content.hasTable("version"))
                throw DatabaseException(ansi("Die Datenbank ist beschädigt (Tabelle version nicht gefunden)"));
            // An empty version table is accepted and leaves m_dataVersion empty; only a missing
            // table counts as damage.
            CppSQLite3Query version = m_content.query("SELECT ver FROM version;");
            if (!version.atEnd())
                m_dataVersion = version.textValue(0, "");
        } catch (const CppSQLite3Exception& e) {
            if (isLockedOut(e))
                throw DatabaseException(format("Die Datei '%s' ist von einem anderen Programm gesperrt", path));
            throw DatabaseException(format("Die Datei '%s' ist beschädigt", path));
        }

        if (withUserStore)
            openUserStore();

        for (const char* table : kContentTables) {
            if (!m_content.hasTable(table))
                throw DatabaseException(format("Die Datenbank ist beschädigt (Tabelle %s nicht gefunden)", table));
        }
        // Ends the read transaction begun above; left open, it would keep its shared lock on the
        // library.
        if (!withUserStore)
            m_content.execute("COMMIT");
    } catch (...) {
        // A constructor that throws never gets its destructor run, so the connections are closed
        // here before the error goes on.
        m_content.close();
        m_user.close();
        throw;
    }
}

ContentDatabase::~ContentDatabase()
{
    // The cached statements are function-local statics that outlive this object, so they are
    // released while the connection they were compiled on is still open.
    releaseCachedStatements();
    m_content.close();
    m_user.close();
}

// Relies on column order: the blob first, its inflated length second. The result is a buffer of
// length bytes without a terminating zero, owned by the caller. length is written before
// inflating, so it means nothing if this throws.
std::unique_ptr<char[]> ContentDatabase::inflateRow(const CppSQLite3Query& query, int& length)
{
    if (query.columnCount() < 2)
        throw DatabaseException(ansi("Ungültiges Argument"));
    int compressedLength = 0;
    const unsigned char* compressed = query.blobValue(0, compressedLength);
    // Checked before anything is allocated: the file may say anything.
    const long long stored = query.int64Value(1, 0);
    if (!plausibleInflatedLength(stored, static_cast<std::size_t>(compressedLength)))
        throw DatabaseException(ansi("Länge stimmt nicht überein"));
    const std::size_t capacity = static_cast<std::size_t>(stored);
    // One byte more than needed, so an empty topic still has a buffer.
    std::unique_ptr<char[]> buffer(new char[capacity + 1]);
    length = static_cast<int>(stored);
    // In and out: the room available on entry, the bytes written on return. A stream longer than
    // the stored length fails with Z_BUF_ERROR; a shorter one returns Z_OK and is caught by the
    // comparison below, as when 1000 is stored but 990 come out.
    uLongf produced = capacity;
    const int rc = uncompress(reinterpret_cast<Bytef*>(buffer.get()), &produced, compressed,
                              static_cast<uLong>(compressedLength));
    if (rc != Z_OK)
        throw DatabaseException(ansi("Daten konnten nicht entpackt werden (CRC Fehler in Datenbank)"));
    if (produced != capacity)
        throw DatabaseException(ansi("Länge stimmt nicht überein"));
    return buffer;
}

void ContentDatabase::fetchTopic(const std::string& textId, std::string& html, std::string& title)
{
    // topic and length must stay the first two columns because inflateRow reads them by position;
    // the title is read by name.
    static CachedStatement statement(
        "SELECT t.topic, t.length, t.topic_title FROM topic_ids AS i JOIN topics AS t ON t.rowid = i.topicID "
        "WHERE i.topic_textID = ?;");
    CppSQLite3Statement& st = statement.begin(m_content);
    st.bindText(1, textId);
    CppSQLite3Query query = st.query();
    if (query.atEnd())
        throw DataNotFoundException();
    // The title is handed out as stored, in UTF-8, and is already replaced if inflating then
    // throws, while html keeps its old content.
    title = query.textValue("topic_title", "");
    int length = 0;
    const std::unique_ptr<char[]> buffer = inflateRow(query, length);
    html.assign(buffer.get(), static_cast<std::size_t>(length));
}

void ContentDatabase::fetchImage(const std::string& imageId, ByteSink& sink)
{
    // The statement lives here and not in fetchBlob, which images and resources share and which
    // therefore needs a separate one for each SQL text.
    static CachedStatement statement("SELECT image, length FROM images WHERE imageID = ?");
    fetchBlob(m_content, statement, imageId, sink);
}

void ContentDatabase::fetchResource(const std::string& resourceId, ByteSink& sink)
{
    static CachedStatement statement("SELECT resource, length FROM resources WHERE resourceID = ?");
    fetchBlob(m_content, statement, resourceId, sink);
}

bool ContentDatabase::topicExists(const std::string& textId)
{
    CppSQLite3Statement statement = m_content.prepare("SELECT 1 FROM topic_ids WHERE topic_textID = ?");
    statement.bindText(1, textId);
    CppSQLite3Query query = statement.query();
    return !query.atEnd();
}

std::string ContentDatabase::topicTextId(int topicId)
{
    // The statement text takes 51 characters and an int at most 11 more, so 96 bytes always
    // suffice.
    char sql[96];
    std::snprintf(sql, sizeof sql, "SELECT topic_textID FROM topic_ids WHERE topicID='%d'", topicId);
    CppSQLite3Query query = m_content.query(sql);
    if (query.atEnd())
        throw DataNotFoundException();
    return query.textValue("topic_textID", "");
}

// Unlike fetchTopic, an unknown id gives an empty string instead of an exception, and the title
// comes back as program text.
std::string ContentDatabase::topicTitle(const std::string& textId)
{
    CppSQLite3Statement statement = m_content.prepare(
        "SELECT topic_title FROM topics JOIN topic_ids ON topic_ids.topicID = topics.topicID WHERE topic_textID = ?");
    statement.bindText(1, textId);
    CppSQLite3Query query = statement.query();
    if (query.atEnd())
        return std::string();
    std::string title = query.textValue(0, "");
    Utf8ToAnsi(title);
    return title;
}

int ContentDatabase::keywordCount() { return m_content.queryInt("SELECT COUNT(*) FROM keywords"); }

void ContentDatabase::openUserStore()
{
    const std::string base = userDataBaseFolder();
    if (base.empty())
        throw DatabaseException("Konnte %APPDATA% nicht finden");
    // The data folder itself is created like the shell request does.
    if (!makeDirectories(base))
        throw DatabaseException("Konnte %APPDATA% nicht finden");
    // The base folder arrives in UTF-8. It is converted so that the stored path and the messages
    // are program text, which is why the calls below convert back.
    std::string ansiBase = base;
    Utf8ToAnsi(ansiBase);

    const std::string folder = ansiBase + "/" + userFolderName;
    if (::mkdir(utf8(folder).c_str(), 0700) != 0) {
        // Saved at once, since building the message may overwrite errno. EEXIST is the usual case
        // after the first start; if a plain file has that name, opening prefs.dat below fails and
        // reports it.
        const int error = errno;
        if (error == ENOENT)
            throw DatabaseException(format("Kann Verzeichnis '%s' nicht anlegen", folder));
        if (error != EEXIST)
            throw DatabaseException(format("Kann Verzeichnis '%s' nicht anlegen (Fehlercode %d)", folder, error));
    }

    m_userStorePath = folder + "/" + userFileName;
    const auto cannotOpen = [this] {
        return DatabaseException(
            format("Kann Datei '%s' (Benutzerdefinierte Einstellungen) nicht erstellen/öffnen", m_userStorePath));
    };
    // A FIFO or device there would block or take writes that go nowhere.
    struct stat info {};
    // A failing stat is no error here: on the first start the file does not exist yet, and
    // SQLITE_OPEN_CREATE makes it.
    if (::stat(utf8(m_userStorePath).c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw cannotOpen();
    try {
        m_user.open(m_userStorePath.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    } catch (const CppSQLite3Exception&) {
        throw cannotOpen();
    }
    // Kept apart from the open above because a file that is no database often opens without
    // complaint and fails only when a statement reads it; that case gets the message about damage.
    try {
        // What the user saved must outlive a crash or a power cut, and the file
        // must stay readable by the Windows version: a rollback journal (WAL
        // changes the file format), synced up to the unlink that commits.
        m_user.execute("PRAGMA synchronous=EXTRA;");
        m_user.execute("PRAGMA journal_mode=DELETE;");
        // IF NOT EXISTS lets this run at every start without touching annotations and bookmarks
        // already saved.
        m_user.query("CREATE TABLE IF NOT EXISTS ann(topic_textID VARCHAR(20), comment TEXT, PRIMARY KEY(topic_textID));");
        m_user.query(
            "CREATE TABLE IF NOT EXISTS bookmarks(topic_textID VARCHAR(20), title VARCHAR(100), "
            "PRIMARY KEY(topic_textID));");
    } catch (const CppSQLite3Exception& e) {
        // Held by another program: the file is fine and must not look damaged.
        if (isLockedOut(e))
            throw DatabaseException(format(
                "Die Datei '%s' (Benutzerdefinierte Einstellungen) ist von einem anderen Programm gesperrt",
                m_userStorePath));
        throw DatabaseException(damagedUserStoreMessage(m_userStorePath));
    }
}
