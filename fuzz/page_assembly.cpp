// Page assembly from a content database whose rows are damaged: every page,
// image and resource request either succeeds or fails with the protocol's
// result codes, whatever the stored lengths, blobs and titles hold.
//
// An input is a list of row changes, each
//   1 byte   what: bits 0-1 the table (topic, image, resource, the list of
//            who cites a topic), bits 2-3 the
//            row, bit 4 deflate the payload first, bit 5 also set the title
//            (topics) to the payload, bit 6 cut the deflated payload short
//   8 bytes  the stored length, little-endian, signed
//   2 bytes  the payload's size n, little-endian
//   n bytes  the payload
// applied to a small library; then every URL of the library is requested,
// and the rows are put back.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/ContentProtocol.h"
#include "fuzz/ScratchFolder.h"
#include "store/ContentDatabase.h"
#include "store/MessageBox.h"
#include "tests/support/Sql.h"
#include "tools/build/Fixture.h"

namespace {

struct Sink : ProtocolSink {
    void ReportProgress(std::uint32_t, const std::string&) override {}
    void ReportData(std::uint32_t, std::uint64_t, std::uint64_t) override {}
    void ReportResult(HRESULT, std::uint32_t, const char*) override {}
};

const char* const topicIds[] = {"start", "a", "b", "c"};
const char* const imageIds[] = {"p1.png", "p2.png", "p3.png", "p4.png"};
const char* const resourceIds[] = {"common.css", "common.js", "nsa.css", "extra.bin"};

struct Library {
    std::filesystem::path folder;
    std::string path;
    ContentDatabase* content = nullptr;
    std::shared_ptr<normaris::test::Sql> writer;
    std::vector<std::string> urls;

    ~Library()
    {
        writer.reset();
        delete content;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void exec(normaris::test::Sql& db, const char* sql)
{
    try {
        db.exec(sql);
    } catch (const normaris::build::SqliteError& error) {
        std::fprintf(stderr, "%s: %s\n", sql, error.what());
        std::abort();
    }
}

Library& library()
{
    static Library lib = [] {
        Library l;
        l.folder = makeScratchFolder();
        l.path = (l.folder / "normaris.dat").string();

        using namespace normaris::build;
        FixtureLibrary fixture;
        fixture.topics.push_back(fixtureTopic("start", "Inhalt", "<p><a href=\"a\">A</a></p>"));
        fixture.topics.push_back(fixtureTopic("a", "A", "<p><img src=\"normaris://images/p1.png\"></p>"));
        fixture.topics.push_back(fixtureTopic("b", "B", std::string(3000, 'b')));
        fixture.topics.push_back(
            fixtureTopic("c", "C \xC3\xBC", "<p>c nach <a href=\"a?popup\">a</a> und <a href=\"b\">b</a>.</p>"));
        fixture.options.citedBy = true;
        for (int i = 0; i < 4; ++i) {
            fixture.topics[static_cast<std::size_t>(i)].printGroup = i < 3 ? "vo" : "";
            fixture.images.push_back({imageIds[i], std::string(100 * (i + 1), static_cast<char>('0' + i))});
        }
        fixture.resources.push_back({"extra.bin", std::string(20000, 'x')});
        buildFixtureLibrary(fixture, l.path);

        l.content = new ContentDatabase(l.path);
        try {
            l.writer = std::make_shared<normaris::test::Sql>(l.path, normaris::test::Sql::Mode::ReadWrite);
        } catch (const normaris::build::SqliteError&) {
            std::abort();
        }
        exec(*l.writer, "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;");
        // What the changes are put back from.
        // The rowid with the rows: topicID is a column equal to it.
        exec(*l.writer, "CREATE TEMP TABLE saved_topics AS SELECT rowid AS saved_rowid, * FROM topics;"
                       "CREATE TEMP TABLE saved_cited_by AS SELECT * FROM cited_by;"
                       "CREATE TEMP TABLE saved_images AS SELECT * FROM images;"
                       "CREATE TEMP TABLE saved_resources AS SELECT * FROM resources;");
        for (const char* id : topicIds) {
            l.urls.push_back(std::string("normaris://topic/") + id);
            l.urls.push_back(std::string("normaris://topic/") + id + "?popup");
            l.urls.push_back(std::string("normaris://pall/") + id);
        }
        for (const char* id : imageIds)
            l.urls.push_back(std::string("normaris://images/") + id);
        for (const char* id : resourceIds)
            l.urls.push_back(std::string("normaris://res/") + id);
        setMessageBoxFunction([](const MessageBoxRequest&) { return BoxResult::Ok; });
        return l;
    }();
    return lib;
}

std::uint64_t readLittleEndian(const std::uint8_t* data, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | data[i];
    return value;
}

std::string deflated(const std::string& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                 static_cast<uLong>(bytes.size())) != Z_OK)
        std::abort();
    out.resize(size);
    return out;
}

void change(Library& l, std::uint8_t what, long long length, std::string payload)
{
    const int table = what & 3;
    const int row = (what >> 2) & 3;
    std::string blob = (what & 0x10) ? deflated(payload) : payload;
    if ((what & 0x40) && !blob.empty())
        blob.resize(blob.size() / 2);
    const char* sql = table == 0   ? "UPDATE topics SET topic = ?1, length = ?2, topic_title = "
                                     "CASE WHEN ?4 THEN ?3 ELSE topic_title END WHERE topicID = "
                                     "(SELECT topicID FROM topic_ids WHERE topic_textID = ?5)"
                      : table == 1 ? "UPDATE images SET image = ?1, length = ?2 WHERE imageID = ?5"
                      : table == 2 ? "UPDATE resources SET resource = ?1, length = ?2 WHERE resourceID = ?5"
                                   : "INSERT OR REPLACE INTO cited_by(topicID, entries, length) SELECT topicID, ?1, ?2 "
                                     "FROM topic_ids WHERE topic_textID = ?5";
    const char* id = table == 1 ? imageIds[row] : table == 2 ? resourceIds[row] : topicIds[row];
    try {
        normaris::build::Statement st = l.writer->prepare(sql);
        st.bindBlob(1, blob.data(), blob.size()).bind(2, static_cast<long long>(length)).bind(5, std::string(id));
        // Only the topics' statement has parameters 3 and 4.
        if (table == 0)
            st.bind(3, payload).bind(4, (what & 0x20) ? 1 : 0);
        st.step();
    } catch (const normaris::build::SqliteError&) {
        // a change SQLite refuses leaves the row as it was
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Library& l = library();
    exec(*l.writer, "BEGIN");
    for (int changes = 0; size >= 11 && changes < 8; ++changes) {
        const std::uint8_t what = data[0];
        const long long length = static_cast<long long>(readLittleEndian(data + 1, 8));
        std::size_t n = static_cast<std::size_t>(readLittleEndian(data + 9, 2));
        data += 11;
        size -= 11;
        n = n < size ? n : size;
        change(l, what, length, std::string(reinterpret_cast<const char*>(data), n));
        data += n;
        size -= n;
    }
    exec(*l.writer, "COMMIT");

    for (const std::string& url : l.urls) {
        CQenPluggableProtocol protocol(*l.content);
        Sink sink;
        const HRESULT result = protocol.Start(url, sink);
        if (result != S_OK && result != INET_E_OBJECT_NOT_FOUND && result != INET_E_DATA_NOT_AVAILABLE) {
            std::fprintf(stderr, "%s: result %08X\n", url.c_str(), static_cast<unsigned>(result));
            std::abort();
        }
        char chunk[4096];
        std::uint32_t count = 0;
        std::size_t total = 0;
        while (protocol.Read(chunk, sizeof chunk, &count) == S_OK)
            total += count;
        if (total != (result == S_OK ? protocol.page().size() : 0))
            std::abort();
    }

    // The topic fetch keeps its statement, and with it a read lock, between
    // runs; the rows can only be put back once it has let go.
    releaseCachedStatements();
    exec(*l.writer, "BEGIN;"
                   "DELETE FROM topics; INSERT INTO topics(rowid, topicID, topic_title, length, topic) "
                   "SELECT saved_rowid, topicID, topic_title, length, topic FROM saved_topics;"
                   "DELETE FROM cited_by; INSERT INTO cited_by SELECT * FROM saved_cited_by;"
                   "DELETE FROM images; INSERT INTO images SELECT * FROM saved_images;"
                   "DELETE FROM resources; INSERT INTO resources SELECT * FROM saved_resources;"
                   "COMMIT;");
    return 0;
}
