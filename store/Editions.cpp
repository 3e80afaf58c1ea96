/*
 * Answers what changed between two editions of the content library, and in which library and
 * edition a user's note was written. Edition facts are read through the content connection, while
 * note records and the editions already started are kept through the user connection. Missing
 * edition tables count as no information, so lookups test for them first and return defaults. The
 * identity names the library and the stamp its edition: notes are matched by identity first and by
 * stamp second. A note of another library must be set aside before its record is overwritten,
 * because that record is what tells whose it is.
 */
#include "store/Editions.h"

#include "text/Encoding.h"

namespace {

// On the path of every page: compiled once.
bool contentHas(ContentDatabase& db, const char* table)
{
    // One statement serves every table name and is compiled again when db has another connection.
    // Its result is used up within this function, so the next call may reset it.
    static CachedStatement statement("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    CppSQLite3Statement& st = statement.begin(db.contentConnection());
    st.bindText(1, table);
    return !st.query().atEnd();
}

std::string infoValue(ContentDatabase& db, const char* key)
{
    // Without this test, preparing the SELECT on a library that lacks the table would throw. A
    // missing table, a missing key and a NULL value all come back as an empty string.
    if (!contentHas(db, "edition_info"))
        return {};
    CppSQLite3Statement statement = db.contentConnection().prepare("SELECT value FROM edition_info WHERE key = ?");
    statement.bindText(1, key);
    CppSQLite3Query query = statement.query();
    return query.atEnd() ? std::string() : std::string(query.textValue(0));
}

// Unknown text, including the empty string that textValue gives for NULL, counts as Unchanged. The
// pointer itself must not be null.
EditionStatus statusOf(const char* text)
{
    const std::string status = text;
    if (status == "new")
        return EditionStatus::New;
    if (status == "changed")
        return EditionStatus::Changed;
    if (status == "gone")
        return EditionStatus::Gone;
    return EditionStatus::Unchanged;
}

void ensureNoteTable(ContentDatabase& db)
{
    db.userConnection().execute(
        "CREATE TABLE IF NOT EXISTS note_editions(kind TEXT NOT NULL, topic_textID TEXT NOT NULL, "
        "library TEXT, edition TEXT, PRIMARY KEY(kind, topic_textID));");
}

}  // namespace

// Strips from the end in a fixed order: the ", Stand " part, then one bracketed part, then
// trailing numbers. "Demobibliothek 2026.1, Stand 2026" loses ", Stand 2026", then "2026.1", and
// gives "Demobibliothek". Notes store the result, so changing these steps would detach notes
// recorded earlier from their library.
std::string identityOfVersion(const std::string& version)
{
    std::string name = version;
    auto trim = [&] {
        while (!name.empty() && (name.back() == ' ' || name.back() == ','))
            name.pop_back();
    };
    trim();
    if (const std::size_t stand = name.find(", Stand "); stand != std::string::npos)
        name.erase(stand);
    trim();
    if (!name.empty() && name.back() == ')')
        if (const std::size_t open = name.rfind(" ("); open != std::string::npos)
            name.erase(open);
    trim();
    // Drops one numeric word per round, so "Recht 12 2026" becomes "Recht". The loop ends at a
    // word with any other character or when no blank is left, so a version that is a single number
    // stays whole.
    for (;;) {
        const std::size_t blank = name.rfind(' ');
        if (blank == std::string::npos)
            break;
        const std::string last = name.substr(blank + 1);
        if (last.empty() || last.find_first_not_of("0123456789.-/") != std::string::npos)
            break;
        name.erase(blank);
        trim();
    }
    // If stripping leaves nothing, the full version text serves as the identity.
    return name.empty() ? version : name;
}

std::string libraryIdentity(ContentDatabase& db)
{
    std::string identity = infoValue(db, "library");
    return identity.empty() ? identityOfVersion(db.dataVersion()) : identity;
}

std::string previousEdition(ContentDatabase& db) { return infoValue(db, "previous"); }

std::string editionStamp(ContentDatabase& db)
{
    std::string stamp = infoValue(db, "stamp");
    return stamp.empty() ? db.dataVersion() : stamp;
}

bool hasEditionChanges(ContentDatabase& db) { return contentHas(db, "edition_changes"); }

// A library without the table and a topic without a row both give the default, Unchanged with
// empty texts. The strings are copied out of the row, so the result outlives the next use of the
// cached statement.
EditionChange editionChange(ContentDatabase& db, const std::string& textId)
{
    EditionChange change;
    if (!hasEditionChanges(db))
        return change;
    static CachedStatement cached("SELECT status, statute, earlier_title FROM edition_changes WHERE topic_textID = ?");
    CppSQLite3Statement& statement = cached.begin(db.contentConnection());
    statement.bindText(1, textId);
    CppSQLite3Query query = statement.query();
    if (query.atEnd())
        return change;
    change.status = statusOf(query.textValue(0));
    change.statute = query.textValue(1);
    change.earlierTitle = query.textValue(2);
    return change;
}

// On false, html and title are left as they were.
bool fetchEarlierTopic(ContentDatabase& db, const std::string& textId, std::string& html, std::string& title)
{
    if (!hasEditionChanges(db))
        return false;
    CppSQLite3Statement statement = db.contentConnection().prepare(
        "SELECT earlier_topic, earlier_length, earlier_title FROM edition_changes WHERE topic_textID = ? AND "
        "earlier_topic IS NOT NULL");
    statement.bindText(1, textId);
    CppSQLite3Query query = statement.query();
    if (query.atEnd())
        return false;
    int length = 0;
    std::unique_ptr<char[]> bytes = ContentDatabase::inflateRow(query, length);
    // The length is passed explicitly, so the bytes need no terminating zero.
    html.assign(bytes.get(), static_cast<std::size_t>(length));
    title = query.textValue(2);
    return true;
}

std::vector<EditionChangeRow> listEditionChanges(ContentDatabase& db)
{
    std::vector<EditionChangeRow> rows;
    if (!hasEditionChanges(db))
        return rows;
    // COALESCE takes the current title first; for a topic no longer in the library the inner
    // SELECT gives NULL, and the earlier title steps in.
    CppSQLite3Query query = db.contentConnection().query(
        "SELECT c.topic_textID, c.status, c.statute, COALESCE((SELECT t.topic_title FROM topic_ids AS i JOIN topics "
        "AS t ON t.rowid = i.topicID WHERE i.topic_textID = c.topic_textID), c.earlier_title, '') "
        "FROM edition_changes AS c ORDER BY c.statute, c.rowid");
    for (; !query.atEnd(); query.next())
        rows.push_back({query.textValue(0), statusOf(query.textValue(1)), query.textValue(2), query.textValue(3)});
    return rows;
}

NoteEdition noteEdition(ContentDatabase& db, const char* kind, const std::string& textId)
{
    NoteEdition note;
    // Reading does not create the table; only recordNoteEdition() does. Without table or row,
    // recorded stays false, which sets an unrecorded note apart from one recorded with empty
    // values.
    if (!db.userConnection().hasTable("note_editions"))
        return note;
    CppSQLite3Statement statement = db.userConnection().prepare(
        "SELECT library, edition FROM note_editions WHERE kind = ? AND topic_textID = ?");
    statement.bindText(1, kind);
    statement.bindText(2, textId);
    CppSQLite3Query query = statement.query();
    if (query.atEnd())
        return note;
    note.recorded = true;
    note.library = query.textValue(0);
    note.edition = query.textValue(1);
    return note;
}

void recordNoteEdition(ContentDatabase& db, const char* kind, const std::string& textId)
{
    // The table must exist before the INSERT is prepared, or preparing it throws.
    ensureNoteTable(db);
    // The primary key is kind and text id, so a second record replaces the first. Call
    // setAsideOtherLibrarysNote() before this: afterwards the note counts as this library's and
    // would no longer be copied.
    CppSQLite3Statement statement = db.userConnection().prepare(
        "INSERT OR REPLACE INTO note_editions(kind, topic_textID, library, edition) VALUES(?, ?, ?, ?)");
    statement.bindText(1, kind);
    statement.bindText(2, textId);
    statement.bindText(3, libraryIdentity(db));
    statement.bindText(4, editionStamp(db));
    statement.execute();
}

bool noteBelongsHere(ContentDatabase& db, const char* kind, const std::string& textId)
{
    const NoteEdition note = noteEdition(db, kind, textId);
    // Compares the identity and not the stamp, so a note written in an earlier edition of the same
    // library still belongs here.
    return !note.recorded || note.library == libraryIdentity(db);
}

std::vector<AffectedNote> affectedNotes(ContentDatabase& db)
{
    std::vector<AffectedNote> notes;
    if (!hasEditionChanges(db))
        return notes;
    // The query is taken by value and owns its statement, which is finalised when the call ends.
    // The lookups inside the loop run on statements of their own and leave this query on its row.
    // kind is stored as a bare pointer in the result, so it must be a literal.
    auto collect = [&](const char* kind, CppSQLite3Query query) {
        for (; !query.atEnd(); query.next()) {
            const std::string textId = query.textValue(0);
            if (!noteBelongsHere(db, kind, textId))
                continue;
            const NoteEdition note = noteEdition(db, kind, textId);
            // Written in this very edition: nothing changed since.
            if (note.recorded && note.edition == editionStamp(db))
                continue;
            // Notes without a record get this far too, and are listed whenever their topic changed
            // or is gone. New and unchanged topics are passed over.
            const EditionChange change = editionChange(db, textId);
            if (change.status == EditionStatus::Changed || change.status == EditionStatus::Gone)
                notes.push_back({kind, textId, query.textValue(1), change.status});
        }
    };
    collect("bookmark", db.userConnection().query("SELECT topic_textID, title FROM bookmarks ORDER BY title"));
    // The constant '' fills the title column, so both queries fit the same loop. The condition
    // leaves out empty and NULL comments.
    collect("ann", db.userConnection().query("SELECT topic_textID, '' FROM ann WHERE comment <> '' ORDER BY 1"));
    return notes;
}

NotesAffected notesOnChangedTopics(ContentDatabase& db)
{
    NotesAffected affected;
    // Everything that is not Changed counts as gone, which holds because affectedNotes() returns
    // only these two statuses.
    for (const AffectedNote& note : affectedNotes(db))
        ++(note.status == EditionStatus::Changed ? affected.changed : affected.gone);
    return affected;
}

// Run this while the old note and its record are still in place. The copy is made by INSERT ...
// SELECT, so if the note's row no longer exists nothing is added. The table has no key, so
// repeated calls add further rows.
void setAsideOtherLibrarysNote(ContentDatabase& db, const char* kind, const std::string& textId)
{
    if (noteBelongsHere(db, kind, textId))
        return;
    const NoteEdition note = noteEdition(db, kind, textId);
    CppSQLite3DB& user = db.userConnection();
    user.execute("CREATE TABLE IF NOT EXISTS notes_set_aside(kind TEXT NOT NULL, topic_textID TEXT NOT NULL, "
                 "library TEXT, edition TEXT, text TEXT, set_aside TEXT DEFAULT CURRENT_TIMESTAMP);");
    // Any kind other than "ann" is treated as a bookmark. Both texts take their parameters in the
    // same order, library, edition and text id, so the bindings below fit either.
    CppSQLite3Statement statement = user.prepare(
        std::string(kind) == "ann"
            ? "INSERT INTO notes_set_aside(kind, topic_textID, library, edition, text) SELECT 'ann', topic_textID, ?, "
              "?, comment FROM ann WHERE topic_textID = ?"
            : "INSERT INTO notes_set_aside(kind, topic_textID, library, edition, text) SELECT 'bookmark', "
              "topic_textID, ?, ?, title FROM bookmarks WHERE topic_textID = ?");
    statement.bindText(1, note.library);
    statement.bindText(2, note.edition);
    statement.bindText(3, textId);
    statement.execute();
}

std::string noteListTitle(ContentDatabase& db, const std::string& textId, const std::string& title)
{
    // Only gone topics are marked; a changed topic keeps its plain title.
    if (editionChange(db, textId).status == EditionStatus::Gone)
        return title + goneMark;
    return title;
}

// A library without recorded changes returns false and leaves no trace. Otherwise one row per
// library holds the last edition started: with "A" stored and stamp "B", the row becomes "B" and
// the result is true, and the next call gives false. Going back to "A" counts as a first start
// again.
bool firstStartWithEdition(ContentDatabase& db)
{
    if (!hasEditionChanges(db))
        return false;
    CppSQLite3DB& user = db.userConnection();
    user.execute("CREATE TABLE IF NOT EXISTS editions_seen(library TEXT PRIMARY KEY, edition TEXT);");
    const std::string identity = libraryIdentity(db);
    {
        // The block ends the SELECT and finalises its statement before the same table is written.
        CppSQLite3Statement seen = user.prepare("SELECT edition FROM editions_seen WHERE library = ?");
        seen.bindText(1, identity);
        CppSQLite3Query query = seen.query();
        if (!query.atEnd() && editionStamp(db) == query.textValue(0))
            return false;
    }
    CppSQLite3Statement record = user.prepare("INSERT OR REPLACE INTO editions_seen(library, edition) VALUES(?, ?)");
    record.bindText(1, identity);
    record.bindText(2, editionStamp(db));
    record.execute();
    return true;
}
