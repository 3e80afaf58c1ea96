#include "tools/import/ImportCommand.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "tools/build/LibraryWriter.h"
#include "tools/import/Importer.h"

using namespace normaris;

namespace {

int usage() {
    std::cerr << "Aufruf: normaris-build import QUELLORDNER AUSGABE.dat [--threads N] [--log PROTOKOLL]\n"
                 "  QUELLORDNER: der entpackte Korpus (mit gesetze/<Buchstabe>/<Name>/index.md)\n";
    return 2;
}

std::string megabytes(std::uintmax_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace

int importCommand(int argc, char** argv) {
    import::ImportOptions options;
    std::string source, output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            try {
                options.threads = static_cast<unsigned>(std::stoul(argv[++i]));
            } catch (const std::exception&) {
                std::cerr << "Ungültige Zahl der Threads: " << argv[i] << '\n';
                return 2;
            }
        } else if (arg == "--log" && i + 1 < argc) {
            options.log = argv[++i];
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
            std::fprintf(stderr, "\r\033[K%s", line.c_str());
            pending = true;
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        std::fflush(stderr);
    };
    auto endLine = [&] {
        if (pending)
            std::fputc('\n', stderr);
        pending = false;
    };

    try {
        import::ImportSummary s = import::importStatutes(options);
        endLine();
        std::printf("%s: %zu Vorschriften, %zu Themen, %zu Bilder (%zu fehlen im Korpus), %zu PDFs, "
                    "%zu Stichwörter, %zu Kategorien\n",
                    output.c_str(), s.statutes, s.topics, s.images, s.missingImages, s.pdfs, s.keywords,
                    s.categories);
        std::printf("Markdown %s, Datenbank %s, %.1f s; %zu Warnungen in %s\n", megabytes(s.markdownBytes).c_str(),
                    megabytes(s.databaseBytes).c_str(), s.seconds, s.warnings, s.log.string().c_str());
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
    } catch (const std::exception& e) {
        endLine();
        std::cerr << "Der Import ist fehlgeschlagen: " << e.what() << '\n';
        return 1;
    }
}
