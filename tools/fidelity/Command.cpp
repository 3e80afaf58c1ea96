// `normaris-build fidelity`: its arguments and its three reports.

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/fidelity/Fidelity.h"

namespace normaris::import {

namespace {

// Gives the share with four decimals: 1 of 8 is "12.5000 %". An empty whole yields 0 instead of a
// division by zero.
std::string percent(std::size_t part, std::size_t whole) {
    char text[32];
    double share = whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
    std::snprintf(text, sizeof text, "%.4f %%", share);
    return text;
}

// Returns the exit code as well, so callers can return the call itself: 2 for a wrong command
// line, against 1 for a report that failed.
int fidelityUsage() {
    std::cerr << "Aufruf: normaris-build fidelity KORPUS BIBLIOTHEK.dat [--statute ORDNER ...] [--worst N] "
                 "[--examples N] [--threads N]\n"
                 "  vergleicht den sichtbaren Text jeder Vorschrift mit ihrer Quelle im Korpus\n"
                 "  --worst N: die N Vorschriften mit den meisten Befunden je Art zeigen (Vorgabe 5)\n"
                 "       normaris-build fidelity BIBLIOTHEK.dat --links N [--seed S]\n"
                 "  N Verweise des Textes zufällig gewählt, mit Umgebung und Ziel, zum Lesen\n"
                 "       normaris-build fidelity BIBLIOTHEK.dat --forms [--examples N]\n"
                 "  Verweise nach Form (verlinkt/zitiert), Anlagen außer Platz, wiederholte Titel\n";
    return 2;
}

// What the command line asks for.
struct Request {
    FidelityOptions options;
    // Filled from the plain arguments in this order; an empty string means not given.
    std::string corpus, library;
    std::size_t worst = 5;
    // Zero means no link sample was asked for, so "--links 0" counts as leaving the option out.
    std::size_t linkCount = 0;
    // A fixed default, so that runs without --seed pass the same seed to sampleLinks.
    std::size_t seed = 11;
    bool forms = false;
};

// False when the arguments do not make a request.
bool parseArguments(int argc, char** argv, Request& request) {
    FidelityOptions& options = request.options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Reads the value after the current option and moves i onto it, so the loop does not take
        // it for an argument of its own. It fails when nothing follows or stoul throws.
        auto number = [&](std::size_t& target) {
            if (i + 1 >= argc)
                return false;
            try {
                target = std::stoul(argv[++i]);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
        std::size_t value = 0;
        // With no folder after it, --statute falls through to the branch for unknown options and
        // the parse fails. The option may be repeated, each time adding one folder.
        if (arg == "--statute" && i + 1 < argc) {
            options.only.emplace_back(argv[++i]);
        } else if (arg == "--worst" || arg == "--links" || arg == "--seed" || arg == "--examples") {
            // The option's name picks the field to fill, so the four numeric options share one
            // call of number.
            std::size_t& target = arg == "--worst"   ? request.worst
                                  : arg == "--links" ? request.linkCount
                                  : arg == "--seed"  ? request.seed
                                                     : options.examplesPerKind;
            if (!number(target))
                return false;
        } else if (arg == "--forms") {
            request.forms = true;
        } else if (arg == "--threads") {
            if (!number(value))
                return false;
            // Capped before the cast, so a huge value cannot lose its upper bits in the narrower
            // type: 1000 becomes 64. Zero stays zero and leaves the choice to checkFidelity.
            options.threads = static_cast<unsigned>(std::min<std::size_t>(value, 64));
        } else if (!arg.empty() && arg[0] == '-') {
            return false;
        } else if (request.corpus.empty()) {
            // The first plain argument is taken for the corpus even with --links or --forms, as
            // these may still follow it; the swap after the loop moves it to library.
            request.corpus = arg;
        } else if (request.library.empty()) {
            request.library = arg;
        } else {
            return false;
        }
    }
    // The link sample and the forms read the library alone.
    if (request.library.empty() && (request.linkCount > 0 || request.forms) && !request.corpus.empty())
        std::swap(request.corpus, request.library);
    // True says only that the arguments could be read. Whether the paths a report needs are there
    // is for fidelityCommand to check.
    return true;
}

// Runs one report; a failure is its message and exit code 1.
template <typename Report>
int reported(Report&& report) {
    try {
        report();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

// Prints a row for each form of citation with its linked and cited counts, followed by the
// examples left unlinked, then the figures on the library's structure.
void printForms(const FormReport& report) {
    std::printf("Verweise nach Form           verlinkt / zitiert\n");
    for (const CitationForm& form : report.forms) {
        // The string percent returns lives until the end of this call, so its c_str() is valid
        // while printf reads it.
        std::printf("  %s: %zu / %zu (%s); mit Datum oder Fassung %zu / %zu\n", form.form.c_str(), form.linked,
                    form.cited, percent(form.linked, form.cited).c_str(), form.datedLinked, form.dated);
        for (const std::string& example : form.unlinked)
            std::printf("      %s\n", example.c_str());
    }
    const StructureFigures& s = report.structure;
    std::printf("Anlagen:                     %zu\n", s.annexes);
    std::printf("  außerhalb der Anlagenebene: %zu\n", s.misplacedAnnexes);
    std::printf("Titel mehrerer Themen:       %zu (%zu Themen)\n", s.repeatedTitles, s.topicsOfRepeatedTitles);
    std::printf("Nummern wie \"2a.\" außerhalb ihrer Liste: %zu\n", s.letteredOutside);
    for (const std::string& example : s.examples)
        std::printf("      %s\n", example.c_str());
}

// Numbers the samples from 1. The counter is raised within the argument list, which is sound
// because no other argument uses it.
void printLinks(const std::vector<SampledLink>& links) {
    std::size_t n = 0;
    for (const SampledLink& link : links)
        std::printf("%zu. %s: %s\n   -> %s: %s\n", ++n, link.from.c_str(), link.context.c_str(), link.target.c_str(),
                    link.targetTitle.c_str());
}

void printTotals(const FidelityReport& report) {
    const FidelityFigures& t = report.total;
    std::printf("Vorschriften im Korpus:      %zu\n", report.statutes);
    std::printf("  davon nicht in der Bibl.:  %zu\n", report.missingStatutes);
    std::printf("Wörter der Quellen:          %zu\n", t.sourceWords);
    std::printf("  verloren:                  %zu (%s)\n", t.lostWords, percent(t.lostWords, t.sourceWords).c_str());
    std::printf("  hinzugekommen:             %zu (%s)\n", t.addedWords, percent(t.addedWords, t.sourceWords).c_str());
    std::printf("Listennummern abweichend:    %zu\n", t.renumbered);
    std::printf("Markup sichtbar:             %zu\n", t.markup);
    std::printf("Zeichen kaputt:              %zu\n", t.broken);
    std::printf("Überschriften ohne Quelle:   %zu\n", t.extraHeadings);
    std::printf("Bilder als Platzhalter:      %zu\n", t.missingImages);
    std::printf("Bilder verloren:             %zu\n", t.lostImages);
}

// For each kind of finding the `worst` statutes with the most of it.
void printWorst(const FidelityReport& report, std::size_t worst) {
    struct Kind {
        const char* name;
        // A pointer to member, so that one loop can filter, sort and print by whichever figure the
        // row names.
        std::size_t FidelityFigures::*field;
    };
    const Kind kinds[] = {{"verlorene Wörter", &FidelityFigures::lostWords},
                          {"hinzugekommene Wörter", &FidelityFigures::addedWords},
                          {"abweichende Nummern", &FidelityFigures::renumbered},
                          {"sichtbares Markup", &FidelityFigures::markup},
                          {"kaputte Zeichen", &FidelityFigures::broken},
                          {"Überschriften ohne Quelle", &FidelityFigures::extraHeadings},
                          {"verlorene Bilder", &FidelityFigures::lostImages}};
    for (const Kind& kind : kinds) {
        // Holds pointers into report.perStatute, which stays unchanged while they are in use;
        // sorting them leaves the report's own order alone.
        std::vector<const StatuteFidelity*> list;
        for (const StatuteFidelity& s : report.perStatute)
            if (s.figures.*kind.field > 0)
                list.push_back(&s);
        if (list.empty() || worst == 0)
            continue;
        std::sort(list.begin(), list.end(), [&](const StatuteFidelity* a, const StatuteFidelity* b) {
            return a->figures.*kind.field > b->figures.*kind.field;
        });
        // Names the number of all statutes affected, while the loop below stops after `worst` of
        // them.
        std::printf("\n%s: %zu Vorschriften, zuerst\n", kind.name, list.size());
        for (std::size_t k = 0; k < list.size() && k < worst; ++k) {
            std::printf("  %s: %zu\n", list[k]->folder.c_str(), list[k]->figures.*kind.field);
            // Examples are kept by statute and not by kind, so a statute listed under two kinds
            // shows the same ones twice; their prefixes tell the kinds apart.
            for (const std::string& example : list[k]->examples)
                std::printf("      %s\n", example.c_str());
        }
    }
}

}  // namespace

// Tries the forms first, then the link sample, then the comparison, so --forms wins if both
// options are given. Findings do not affect the exit code: a comparison that ran through returns 0
// even with words lost.
int fidelityCommand(int argc, char** argv) {
    Request request;
    if (!parseArguments(argc, argv, request))
        return fidelityUsage();
    if (request.forms && !request.library.empty())
        return reported([&] { printForms(linkFigures(request.library, request.options.examplesPerKind)); });
    if (request.linkCount > 0 && !request.library.empty())
        return reported([&] {
            printLinks(sampleLinks(request.library, request.linkCount, static_cast<unsigned>(request.seed)));
        });
    if (request.corpus.empty() || request.library.empty())
        return fidelityUsage();
    FidelityReport report;
    // The report is filled through the captured reference; on failure the message is already
    // printed and the code is passed on before any totals appear.
    if (int failed = reported([&] { report = checkFidelity(request.corpus, request.library, request.options); }))
        return failed;
    printTotals(report);
    printWorst(report, request.worst);
    // collect keeps every compared statute that has no pages in perStatute, so this finds them all
    // by their empty id.
    for (const StatuteFidelity& s : report.perStatute)
        if (s.id.empty())
            std::printf("fehlt in der Bibliothek: %s\n", s.folder.c_str());
    for (const std::string& problem : report.unreadable)
        std::printf("nicht verglichen: %s\n", problem.c_str());
    return 0;
}

}  // namespace normaris::import
