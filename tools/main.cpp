// normaris-build: makes and checks content databases ("normaris.dat").

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

#include "content/CitedByCommand.h"
#include "content/PageCommand.h"
#include "search/SearchCommand.h"
#include "tools/Commands.h"
#include "tools/fidelity/Fidelity.h"
#include "tools/import/Edition.h"
#include "tools/import/ImportCommand.h"

namespace {

struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* help;
};

// A new subcommand is one line here.
const Subcommand subcommands[] = {
    {"build", buildCommand, "build QUELLORDNER AUSGABE.dat   Bibliothek aus einem Quellordner bauen"},
    {"check", checkCommand, "check BIBLIOTHEK.dat            Bibliothek prüfen"},
    {"import", importCommand, "import ...                      Bundesrecht aus dem Korpus importieren"},
    {"changes", normaris::import::changesCommand,
     "changes BIBLIOTHEK.dat          Änderungen gegenüber der früheren Ausgabe auflisten"},
    {"fidelity", normaris::import::fidelityCommand,
     "fidelity KORPUS BIBLIOTHEK.dat  importiertes Bundesrecht mit dem Korpus vergleichen"},
    {"page", pageCommand, "page BIBLIOTHEK.dat ID ...      Seite eines Themas ausgeben"},
    {"cited-by", citedByCommand, "cited-by BIBLIOTHEK.dat ID      Themen ausgeben, die auf ID verweisen"},
    {"search", searchCommand, "search BIBLIOTHEK.dat ... TEXT  im Volltext suchen"},
};

int usage() {
    std::fputs("Aufruf: normaris-build BEFEHL ...\n", stderr);
    for (const Subcommand& command : subcommands)
        std::fprintf(stderr, "  normaris-build %s\n", command.help);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The builder writes from two threads at once (the tables and the
    // full-text index); SQLite's allocation statistics would put every
    // allocation of both behind one lock. Only possible before SQLite starts.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (argc < 2)
        return usage();
    for (const Subcommand& command : subcommands)
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 1, argv + 1);
    std::fprintf(stderr, "Unbekannter Befehl \"%s\"\n", argv[1]);
    return usage();
}
