/*
 * Writes one assembled page to standard output from the command line. The arguments select a
 * library, an id and at most one page mode; the matching writer fills a string, which goes to
 * stdout in one piece once it is complete. Exit status 2 means a wrong call, 1 a failure while
 * reading or writing, and 0 success.
 */
#include "content/PageCommand.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "content/PageAssembly.h"
#include "content/Synopsis.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Exceptions.h"
#include "text/Encoding.h"

namespace {

class FileSink : public ByteSink {
public:
    explicit FileSink(std::FILE* file) : m_file(file) {}
    void append(const char* data, std::size_t count) override
    {
        // A short write is remembered rather than thrown, and later writes do not reset it, so one
        // check at the end is enough.
        if (std::fwrite(data, 1, count, m_file) != count)
            m_failed = true;
    }
    bool failed() const { return m_failed; }

private:
    std::FILE* m_file;
    bool m_failed = false;
};

// Program texts are Windows-1252; the terminal wants UTF-8.
void error(const std::string& programText)
{
    std::fprintf(stderr, "normaris-build page: %s\n", utf8(programText).c_str());
}

int usage()
{
    error(ansi("Aufruf: normaris-build page BIBLIOTHEK.dat ID [--popup | --print-all | --changes]"));
    return 2;
}

}  // namespace

int pageCommand(int argc, char** argv)
{
    enum class Page { Topic, Popup, PrintAll, Changes } kind = Page::Topic;
    const char* library = nullptr;
    const char* id = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A mode option is accepted only while kind is still Topic. A second one, even the same
        // word again, falls to the "--" test below and ends in the usage text. For the same reason
        // neither library nor id can begin with "--".
        if (std::strcmp(arg, "--popup") == 0 && kind == Page::Topic)
            kind = Page::Popup;
        else if (std::strcmp(arg, "--print-all") == 0 && kind == Page::Topic)
            kind = Page::PrintAll;
        else if (std::strcmp(arg, "--changes") == 0 && kind == Page::Topic)
            kind = Page::Changes;
        else if (std::strncmp(arg, "--", 2) == 0)
            return usage();
        else if (!library)
            library = arg;
        else if (!id)
            id = arg;
        else
            return usage();
    }
    if (!library || !id)
        return usage();

    // Arguments come from a UTF-8 terminal; paths and ids inside the program
    // are Windows-1252, as the viewer hands them over.
    const std::string path = ansi(library);
    const std::string textId = ansi(id);
    try {
        ContentDatabase db(path);
        // Assemble in memory first, so a failure writes no half page.
        std::string page;
        StringSink sink(page);
        switch (kind) {
        case Page::Topic: WriteTopicPage(db, textId, sink); break;
        case Page::Popup: WritePopupPage(db, textId, sink); break;
        case Page::PrintAll: WritePrintAllPage(db, textId, sink); break;
        case Page::Changes: WriteSynopsisPage(db, textId, sink); break;
        }
        FileSink out(stdout);
        out.append(page.data(), page.size());
        // stdio may hold the bytes back in its buffer, so a full disk or closed pipe can show up
        // only at the flush. Without it the command could return 0 for a page that was not
        // written.
        if (out.failed() || std::fflush(stdout) != 0) {
            error(ansi("Die Seite konnte nicht geschrieben werden"));
            return 1;
        }
    } catch (const BaseException& e) {
        error(e.message());
        return 1;
    } catch (const CppSQLite3Exception& e) {
        error(e.message());
        return 1;
    }
    return 0;
}
