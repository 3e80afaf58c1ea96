/*
 * Looks up the topics citing a given one and prints them as tab-separated lines. Arguments are
 * checked first, then the database is opened and the topic confirmed, and the list comes from the
 * same loadCitedBy the page section uses. A usage error returns 2, other reported failures 1.
 */
#include "content/CitedByCommand.h"

#include <cstdio>
#include <string>

#include "content/CitedBySection.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Exceptions.h"
#include "text/Encoding.h"

namespace {

void error(const std::string& programText)
{
    std::fprintf(stderr, "normaris-build cited-by: %s\n", utf8(programText).c_str());
}

}  // namespace

int citedByCommand(int argc, char** argv)
{
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') {
        error(ansi("Aufruf: normaris-build cited-by BIBLIOTHEK.dat ID"));
        return 2;
    }
    const std::string path = ansi(argv[1]);
    const std::string textId = ansi(argv[2]);
    try {
        ContentDatabase db(path);
        if (!db.topicExists(textId)) {
            error(ansi("Ein Thema mit der Kennung \"") + textId + ansi("\" gibt es nicht"));
            return 1;
        }
        if (!db.contentConnection().hasTable("cited_by"))
            error(ansi("Die Bibliothek verzeichnet keine Verweise (Tabelle cited_by fehlt)"));
        // Lines are gathered before anything is printed, so an exception while loading leaves
        // standard output empty.
        std::string lines;
        for (const CitedByGroup& group : loadCitedBy(db, textId))
            for (const CitedByEntry& entry : group.entries)
                lines += entry.textId + '\t' + entry.title + '\n';
        // Output is buffered, so a full disk may show only at the flush; without it the command
        // could return 0 for a truncated list.
        if (std::fwrite(lines.data(), 1, lines.size(), stdout) != lines.size() || std::fflush(stdout) != 0) {
            error(ansi("Die Liste konnte nicht geschrieben werden"));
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
