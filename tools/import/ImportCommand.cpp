/*
 * Turns the command line into import options, runs the import and reports on it. Arguments are
 * read once from left to right into the options, source and output; the progress callback is then
 * attached and importStatutes does the work. Progress and errors go to standard error, the figures
 * to standard output. The exit code is 0 for success, 1 for a failed run and 2 for a wrong call.
 * The timing mode with --render-only branches off before the options are read and writes no
 * library.
 */
#include "tools/import/ImportCommand.h"

#include <md4c-html.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/build/LibraryWriter.h"
#include "tools/import/Importer.h"
#include "store/NumberText.h"

using namespace normaris;

namespace {

std::string megabytes(std::uintmax_t bytes) {
    char text[32];
    // One MB is 1024 * 1024 bytes here, so 1572864 bytes are shown as "1.5 MB".
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

int usage() {
    std::cerr << "Aufruf: normaris-build import QUELLORDNER AUSGABE.dat [--previous FRÜHER.dat] [--stand TEXT]\n"
                 "                                 [--threads N] [--log PROTOKOLL] [--fts3]\n"
                 "       normaris-build import --render-only QUELLORDNER\n"
                 "  QUELLORDNER: der entpackte Korpus (mit gesetze/<Buchstabe>/<Name>/index.md)\n"
                 "  --previous: die frühere Ausgabe der Bibliothek; was seitdem neu, geändert oder entfallen ist,\n"
                 "              wird mit dem früheren Wortlaut in der neuen verzeichnet\n"
                 "  --stand: der Stand der Ausgabe im Titel (\"1. März 2022\"; sonst das neueste Änderungsdatum)\n"
                 "  --fts3: Volltexttabelle als FTS3 mit einer Kopie aller Wörter (sonst FTS4 nur mit dem Index)\n"
                 "  --render-only: nur das Markdown aller Vorschriften mit md4c in HTML umsetzen und die Zeit\n"
                 "                 messen (Vergleichswert für den Import)\n";
    return 2;
}

// The floor of an import: every file read and rendered by md4c's own HTML
// renderer, on one thread, nothing kept.
int renderOnly(const std::string& source) {
    std::vector<import::StatuteSource> files = import::findStatutes(source);
    // The clock starts after the files have been found, so the time covers reading and rendering
    // but not the walk through the folders.
    auto started = std::chrono::steady_clock::now();
    std::uintmax_t markdown = 0;
    std::uintmax_t html = 0;
    for (const import::StatuteSource& file : files) {
        std::ifstream in(file.file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string text = bytes.str();
        markdown += text.size();
        md_html(text.data(), static_cast<MD_SIZE>(text.size()),
                [](const MD_CHAR*, MD_SIZE size, void* total) { *static_cast<std::uintmax_t*>(total) += size; },
                &html, MD_FLAG_NOHTML | MD_FLAG_TABLES | MD_FLAG_NOINDENTEDCODEBLOCKS, 0);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%zu Dateien, Markdown %s, HTML %s, %.2f s\n", files.size(), megabytes(markdown).c_str(),
                megabytes(html).c_str(), seconds);
    return 0;
}

}  // namespace

int importCommand(int argc, char** argv) {
    import::ImportOptions options;
    std::string source, output;
    // This mode is recognised only as the first argument with exactly one folder after it. In
    // another position the loop below rejects it as an unknown option.
    if (argc == 3 && std::string(argv[1]) == "--render-only") {
        try {
            return renderOnly(argv[2]);
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
            return 1;
        }
    }
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that takes a value matches only if another argument follows. A trailing
        // "--threads" therefore drops through to the unknown option branch.
        if (arg == "--threads" && i + 1 < argc) {
            try {
                options.threads = static_cast<unsigned>(std::stoul(argv[++i]));
            } catch (const std::exception&) {
                // The index was already advanced when stoul threw, so argv[i] is the rejected
                // value and not the option's name.
                std::cerr << "Ungültige Zahl der Threads: " << argv[i] << '\n';
                return 2;
            }
        } else if (arg == "--log" && i + 1 < argc) {
            options.log = argv[++i];
        } else if (arg == "--previous" && i + 1 < argc) {
            options.previous = argv[++i];
        } else if (arg == "--stand" && i + 1 < argc) {
            options.stand = argv[++i];
        } else if (arg == "--fts3") {
            options.fulltextForm = build::FulltextForm::Fts3;
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "Unbekannte Option " << arg << '\n';
            return usage();
        } else if (source.empty()) {
            source = arg;
        } else if (output.empty()) {
            output = arg;
        } else {
            return usage();
        }
    }
    if (source.empty() || output.empty())
        return usage();
    options.source = source;
    options.output = output;

    const bool terminal = isatty(fileno(stderr)) != 0;
    bool pending = false;
    options.progress = [&](const std::string& line) {
        if (terminal) {
            // Returns to the start of the line and clears it, so that a shorter text leaves no
            // rest of a longer one. The line stays open, which pending records for endLine.
            std::fprintf(stderr, "\r\033[K%s", line.c_str());
            pending = true;
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        std::fflush(stderr);
    };
    // Must run before anything else is printed, on success and in each handler, or the text would
    // continue the open progress line. A second call without new progress does nothing.
    auto endLine = [&] {
        if (pending)
            std::fputc('\n', stderr);
        pending = false;
    };

    try {
        import::ImportSummary s = import::importStatutes(options);
        endLine();
        // The strings returned by n live until the end of the full printf expression, so their
        // c_str() pointers stay valid for the call.
        auto n = [](std::size_t count) { return groupedNumber(static_cast<long long>(count)); };
        std::printf("%s: %s Vorschriften (%s Einträge übersprungen), %s nicht lesbar, %s Themen, "
                    "%s Bilder (%s fehlen im Korpus), %s PDFs, %s Stichwörter (%s Begriffsbestimmungen), "
                    "%s Kategorien\n",
                    output.c_str(), n(s.statutes).c_str(), n(s.skipped).c_str(), n(s.failed).c_str(),
                    n(s.topics).c_str(), n(s.images).c_str(), n(s.missingImages).c_str(), n(s.pdfs).c_str(),
                    n(s.keywords).c_str(), n(s.definitions).c_str(), n(s.categories).c_str());
        std::printf("Ausgabe: %s\n", s.edition.c_str());
        if (!options.previous.empty())
            std::printf("Gegenüber %s: %s neu, %s geändert, %s entfallen (frühere Ausgabe gelesen in %.1f s)\n",
                        options.previous.string().c_str(), n(s.added).c_str(), n(s.changed).c_str(),
                        n(s.gone).c_str(), s.previousSeconds);
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        // Linux gives ru_maxrss in units of 1024 bytes, hence the factor before megabytes.
        std::printf("Markdown %s, Datenbank %s, %.1f s, Spitzenspeicher %s; %zu Warnungen in %s\n",
                    megabytes(s.markdownBytes).c_str(), megabytes(s.databaseBytes).c_str(), s.seconds,
                    megabytes(static_cast<std::uintmax_t>(usage.ru_maxrss) * 1024).c_str(), s.warnings,
                    s.log.string().c_str());
        return 0;
    } catch (const build::BuildError& e) {
        endLine();
        for (const build::Problem& p : e.problems())
            std::cerr << p.format() << '\n';
        std::cerr << e.problems().size() << " Fehler; es wurde nichts geschrieben.\n";
        return 1;
    } catch (const import::ImportError& e) {
        endLine();
        std::cerr << e.what() << '\n';
        return 1;
    } catch (const std::exception&) {
        // A fault of the importer itself; its text means nothing to a user.
        endLine();
        std::cerr << "Der Import ist wegen eines Fehlers des Importprogramms fehlgeschlagen.\n";
        return 1;
    }
}
