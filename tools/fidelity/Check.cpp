// The comparison of a whole library with its corpus, statute by statute on
// a few threads.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>

#include "tools/fidelity/Compare.h"
#include "tools/fidelity/Fidelity.h"
#include "tools/fidelity/LibraryReader.h"
#include "tools/import/Ids.h"
#include "tools/import/Importer.h"
#include "tools/import/StatuteFile.h"

namespace fs = std::filesystem;

namespace normaris::import {

using namespace fidelity;

// Sums field by field, which lets collect build one total for the run. A new figure needs its line
// here, or the total never shows it.
void FidelityFigures::add(const FidelityFigures& o) {
    sourceWords += o.sourceWords;
    lostWords += o.lostWords;
    addedWords += o.addedWords;
    renumbered += o.renumbered;
    markup += o.markup;
    broken += o.broken;
    extraHeadings += o.extraHeadings;
    missingImages += o.missingImages;
    lostImages += o.lostImages;
}

namespace {

// A statute of the corpus to compare, with the id the importer gives it.
struct Statute {
    StatuteSource source;
    std::string id;
};

std::vector<Statute> chosenStatutes(const fs::path& corpus, const FidelityOptions& options) {
    std::vector<StatuteSource> sources = findStatutes(corpus);
    std::vector<std::string> folders;
    for (const StatuteSource& source : sources)
        folders.push_back(source.folder);
    // The whole folder list goes in even when options.only names a few, so a narrowed run asks for
    // ids with the same list as a full one. The ids come back parallel to sources, and ids[i]
    // below relies on that.
    std::vector<std::string> ids = assignStatuteIds(folders);

    std::vector<Statute> chosen;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (options.only.empty() ||
            std::find(options.only.begin(), options.only.end(), sources[i].folder) != options.only.end())
            chosen.push_back({std::move(sources[i]), ids[i]});
    return chosen;
}

// The pages of a statute read as one text.
FidelityText shownText(const std::vector<std::string>& pages) {
    // Pages are appended in the order given, because compareLabels matches list numbers by their
    // sequence across the whole statute.
    FidelityText shown;
    for (const std::string& html : pages) {
        FidelityText page = pageFidelityText(html);
        shown.words.insert(shown.words.end(), page.words.begin(), page.words.end());
        shown.labels.insert(shown.labels.end(), page.labels.begin(), page.labels.end());
        shown.headings.insert(shown.headings.end(), page.headings.begin(), page.headings.end());
        shown.literal += page.literal;
        shown.placeholders += page.placeholders;
    }
    return shown;
}

// False when the library lacks the statute.
bool checkStatute(LibraryReader& reader, const Statute& statute, std::size_t examples, StatuteFidelity& result) {
    result.folder = statute.source.folder;
    std::vector<std::string> pages = reader.topics(statute.id);
    FidelityText text = sourceFidelityText(readSourceFile(statute.source.file));
    FidelityText shown = shownText(pages);
    // An empty id marks a statute without pages; fidelityCommand reads it to list what the library
    // lacks.
    if (!pages.empty())
        result.id = statute.id;
    // This runs without pages too: the words of the source then all count as lost and enter the
    // total.
    compare(text, shown, examples, result);
    return !pages.empty();
}

// Calls `each(reader, k)` for every k below `count` on a few threads, each
// with a reader of its own; the first failure stops them all and is thrown.
template <typename Each>
void onThreads(const fs::path& library, std::size_t count, unsigned threads, Each each) {
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::string failure;
    auto work = [&] {
        try {
            // The reader is opened inside the try, since an exception leaving a thread's function
            // would end the process.
            LibraryReader reader(library);
            for (std::size_t k = next++; k < count; k = next++)
                each(reader, k);
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> lock(failureMutex);
            if (failure.empty())
                failure = e.what();
            // Moves the counter to the end so that no thread draws another index; work already
            // begun still finishes.
            next = count;
        }
    };
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread works too: with four threads, three go into the
    // pool.
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    if (!failure.empty())
        throw ImportError(failure);
}

// Why the statute could not be compared, where its source says so.
std::string unreadableStatute(const Statute& statute) {
    build::SourceLocation where{statute.source.file.string(), 0};
    std::string reason;
    try {
        // Rethrows the exception being handled to sort it by type. Call this from inside a catch
        // block only; elsewhere a bare throw ends the process.
        throw;
    } catch (const StatuteFormatError& e) {
        where.line = e.line();
        reason = e.what();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    return build::Problem{where, reason}.format();
}

FidelityReport collect(std::vector<StatuteFidelity>& results, const std::vector<char>& present,
                       std::vector<std::string>& unreadable) {
    FidelityReport report;
    report.statutes = results.size();
    for (std::size_t k = 0; k < results.size(); ++k) {
        // A statute that could not be compared goes into neither the total nor the missing ones,
        // though report.statutes counts it.
        if (!unreadable[k].empty()) {
            report.unreadable.push_back(std::move(unreadable[k]));
            continue;
        }
        if (!present[k])
            ++report.missingStatutes;
        // Added before the move below empties the entry; statutes without findings count here but
        // are not listed.
        report.total.add(results[k].figures);
        const FidelityFigures& f = results[k].figures;
        if (!present[k] || f.lostWords || f.addedWords || f.renumbered || f.markup || f.broken || f.extraHeadings ||
            f.missingImages || f.lostImages)
            report.perStatute.push_back(std::move(results[k]));
    }
    return report;
}

}  // namespace

FidelityReport checkFidelity(const fs::path& corpus, const fs::path& library, const FidelityOptions& options) {
    std::error_code ec;
    if (!fs::is_regular_file(library, ec))
        throw ImportError("Die Bibliothek " + library.string() + " gibt es nicht");
    const std::vector<Statute> chosen = chosenStatutes(corpus, options);
    std::vector<StatuteFidelity> results(chosen.size());
    // Chars and not vector<bool>, whose packed bits threads could not write side by side without a
    // race.
    std::vector<char> present(chosen.size(), 0);
    // Zero means automatic: hardware_concurrency may return 0, which becomes 1, and 16 cores give
    // 8 threads.
    unsigned threads = options.threads ? options.threads : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::string> unreadable(chosen.size());
    // Each index writes only its own slots of vectors sized beforehand, so the results need no
    // lock.
    onThreads(library, chosen.size(), threads, [&](LibraryReader& reader, std::size_t k) {
        try {
            present[k] = checkStatute(reader, chosen[k], options.examplesPerKind, results[k]) ? 1 : 0;
        } catch (const std::bad_alloc&) {
            // Running out of memory says nothing about this statute, so it goes on to onThreads
            // and stops the run.
            throw;
        } catch (const std::exception&) {
            unreadable[k] = unreadableStatute(chosen[k]);
        }
    });
    return collect(results, present, unreadable);
}

}  // namespace normaris::import
