/*
 * Runs the two subcommands that build a content database from a source folder and check an
 * existing one. Both parse their arguments by hand, pass the work to buildFromSourceFolder or
 * checkLibrary and turn the outcome into German messages and an exit code: 0 for success, 1 for
 * problems or a failed build, 2 for a wrong call. During a build, a Progress on the stack of
 * buildCommand travels through the writer's options to the callback and tells the command
 * afterwards whether a progress line still has to be ended.
 */
#include "tools/Commands.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "tools/build/Checker.h"
#include "tools/build/SourceFolder.h"
#include "store/NumberText.h"

using namespace normaris::build;

namespace {

struct Progress {
    bool terminal = isatty(fileno(stderr)) != 0;
    // True once a count without a line break stands on the terminal; the next message must then
    // begin with a newline or it would run on behind it.
    bool pending = false;
};

void reportProgress(std::size_t topics, void* context) {
    auto* progress = static_cast<Progress*>(context);
    if (progress->terminal) {
        // The carriage return lets each count overwrite the last one on a terminal; a log file or
        // pipe gets whole lines instead.
        std::fprintf(stderr, "\r%zu Themen ...", topics);
        progress->pending = true;
    } else {
        std::fprintf(stderr, "%zu Themen ...\n", topics);
    }
    std::fflush(stderr);
}

std::string sizeText(std::uintmax_t bytes) {
    char text[64];
    // Switches at 10485760 bytes, which print as 10.0 MB; 5242880 bytes still print as 5120.0 KB.
    if (bytes >= 10u * 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    else
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    return text;
}

}  // namespace

int buildCommand(int argc, char** argv) {
    std::string source, output, pdf;
    WriterOptions options;
    // The first free argument is the source, the second the output. A third clears the source and
    // ends the loop, which leads to the usage message below.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--pdf" && i + 1 < argc)
            pdf = argv[++i];
        else if (arg == "--fts3")
            options.fulltextForm = FulltextForm::Fts3;
        else if (source.empty())
            source = arg;
        else if (output.empty())
            output = arg;
        else
            source.clear(), i = argc;
    }
    if (source.empty() || output.empty()) {
        std::cerr << "Aufruf: normaris-build build QUELLORDNER AUSGABE.dat [--pdf PDF-ORDNER] [--fts3]\n"
                     "  --fts3: Volltexttabelle als FTS3 mit einer Kopie aller Wörter (sonst FTS4 nur mit dem Index)\n";
        return 2;
    }
    Progress progress;
    options.pdfFolder = pdf;
    options.progress = reportProgress;
    options.progressContext = &progress;
    try {
        BuildSummary s = buildFromSourceFolder(source, output, options);
        if (progress.pending)
            std::fputc('\n', stderr);
        // The strings made here live until the fprintf call ends, so their c_str pointers stay
        // valid for it.
        auto n = [](std::size_t count) { return groupedNumber(static_cast<long long>(count)); };
        std::fprintf(stderr, "%s: %s Themen, %s Bilder, %s Ressourcen, %s PDFs, %s Stichwörter, %s Kategorien; "
                             "%s in %.1f s\n",
                     output.c_str(), n(s.topics).c_str(), n(s.images).c_str(), n(s.resources).c_str(),
                     n(s.pdfs).c_str(), n(s.keywords).c_str(), n(s.categories).c_str(), sizeText(s.bytes).c_str(),
                     s.seconds);
        return 0;
    } catch (const BuildError& e) {
        if (progress.pending)
            std::fputc('\n', stderr);
        for (const Problem& p : e.problems())
            std::cerr << p.format() << '\n';
        std::cerr << e.problems().size() << (e.problems().size() == 1 ? " Fehler" : " Fehler")
                  << "; es wurde nichts geschrieben.\n";
        return 1;
    } catch (const std::exception& e) {
        // Anything else (the file system, memory): the writer has removed
        // what it staged on the way out.
        if (progress.pending)
            std::fputc('\n', stderr);
        std::cerr << output << ": Der Bau ist fehlgeschlagen: " << e.what() << "\nEs wurde nichts geschrieben.\n";
        return 1;
    }
}

int checkCommand(int argc, char** argv) {
    std::string database, pdf;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--pdf" && i + 1 < argc)
            pdf = argv[++i];
        else if (database.empty())
            database = arg;
        else
            database.clear(), i = argc;
    }
    if (database.empty()) {
        std::cerr << "Aufruf: normaris-build check BIBLIOTHEK.dat [--pdf PDF-ORDNER]\n";
        return 2;
    }
    // Problem lines go to standard output and the summary to standard error, so the list can be
    // redirected by itself.
    CheckResult result = checkLibrary(database, pdf);
    for (const std::string& problem : result.problems)
        std::cout << database << ": " << problem << '\n';
    if (!result.problems.empty()) {
        std::cerr << result.problems.size() << " Fehler gefunden.\n";
        return 1;
    }
    std::cerr << database << ": in Ordnung (" << groupedNumber(static_cast<long long>(result.topics)) << " Themen, "
              << groupedNumber(static_cast<long long>(result.links)) << " Verweise)\n";
    return 0;
}
