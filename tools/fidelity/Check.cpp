// The comparison of a whole library with its corpus, statute by statute on
// a few threads.

#include <algorithm>
#include <atomic>
#include <mutex>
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

FidelityReport checkFidelity(const fs::path& corpus, const fs::path& library, const FidelityOptions& options) {
    std::error_code ec;
    if (!fs::is_regular_file(library, ec))
        throw ImportError("Die Bibliothek " + library.string() + " gibt es nicht");
    std::vector<StatuteSource> sources = findStatutes(corpus);
    std::vector<std::string> folders;
    for (const StatuteSource& source : sources)
        folders.push_back(source.folder);
    std::vector<std::string> ids = assignStatuteIds(folders);

    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (options.only.empty() ||
            std::find(options.only.begin(), options.only.end(), sources[i].folder) != options.only.end())
            chosen.push_back(i);

    std::vector<StatuteFidelity> results(chosen.size());
    std::vector<char> present(chosen.size(), 0);
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::string failure;
    auto work = [&] {
        try {
            LibraryReader reader(library);
            while (true) {
                std::size_t k = next++;
                if (k >= chosen.size())
                    return;
                const StatuteSource& source = sources[chosen[k]];
                StatuteFidelity& result = results[k];
                result.folder = source.folder;
                std::vector<std::string> pages = reader.topics(ids[chosen[k]]);
                FidelityText text = sourceFidelityText(readSourceFile(source.file));
                FidelityText shown;
                for (const std::string& html : pages) {
                    FidelityText page = pageFidelityText(html);
                    shown.words.insert(shown.words.end(), page.words.begin(), page.words.end());
                    shown.labels.insert(shown.labels.end(), page.labels.begin(), page.labels.end());
                    shown.headings.insert(shown.headings.end(), page.headings.begin(), page.headings.end());
                    shown.literal += page.literal;
                    shown.placeholders += page.placeholders;
                }
                if (!pages.empty()) {
                    present[k] = 1;
                    result.id = ids[chosen[k]];
                }
                compare(text, shown, options.examplesPerKind, result);
            }
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> lock(failureMutex);
            if (failure.empty())
                failure = e.what();
            next = chosen.size();
        }
    };
    unsigned threads = options.threads ? options.threads : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    if (!failure.empty())
        throw ImportError(failure);

    FidelityReport report;
    report.statutes = chosen.size();
    for (std::size_t k = 0; k < results.size(); ++k) {
        if (!present[k])
            ++report.missingStatutes;
        report.total.add(results[k].figures);
        const FidelityFigures& f = results[k].figures;
        if (!present[k] || f.lostWords || f.addedWords || f.renumbered || f.markup || f.broken || f.extraHeadings ||
            f.missingImages || f.lostImages)
            report.perStatute.push_back(std::move(results[k]));
    }
    return report;
}

}  // namespace normaris::import
