#include "tools/import/Importer.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_set>

#include "store/Settings.h"
#include "store/StatuteTitle.h"
#include "text/Encoding.h"
#include "text/SortKey.h"
#include "tools/build/FileReading.h"
#include "tools/build/LibraryWriter.h"
#include "tools/build/Sqlite.h"
#include "tools/import/Catalogue.h"
#include "tools/import/Edition.h"
#include "tools/import/Ids.h"
#include "tools/import/Resources.h"
#include "tools/import/StatuteFile.h"
#include "tools/import/StatutePages.h"
#include "tools/import/TextUtil.h"

namespace fs = std::filesystem;

namespace normaris::import {

std::string readSourceFile(const fs::path& path) {
    std::string bytes;
    if (const std::string reason = build::readRegularFile(path, bytes); !reason.empty())
        throw ImportError(reason);
    return bytes;
}

namespace {

// The processors this process may run on (taskset, cgroups), not all the
// machine has.
unsigned threadCount(unsigned wanted) {
    if (wanted > 0)
        return wanted;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs work(i) for i in [0, count) on `threads` threads.
template <class Work>
void parallelFor(std::size_t count, unsigned threads, Work work) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&] {
        while (true) {
            std::size_t i = next++;
            if (i >= count)
                return;
            try {
                work(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                next = count;
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(run);
    run();
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Statutes rendered ahead of the writer: enough that a long statute at the
// head does not leave the other workers idle, few enough to bound memory.
std::size_t pipelineWindow(unsigned threads) { return std::max<std::size_t>(16, 4 * std::size_t{threads}); }

// produce(i) runs on worker threads, at most `window` results ahead of
// consume(i, result), which runs on the calling thread in order of i.
template <class Result, class Produce, class Consume>
void orderedPipeline(std::size_t count, unsigned threads, std::size_t window, Produce produce, Consume consume) {
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr failure;
        bool done = false;
    };
    std::vector<Slot> slots(window);
    std::mutex mutex;
    // Two conditions, so that each wakes only the threads it concerns: a
    // freed place one worker, the awaited result the consumer.
    std::condition_variable placeFree;
    std::condition_variable headDone;
    std::size_t claimed = 0;
    std::size_t consumed = 0;  // also the index the consumer waits for
    bool stop = false;

    auto worker = [&] {
        while (true) {
            std::size_t i;
            {
                std::unique_lock<std::mutex> lock(mutex);
                placeFree.wait(lock, [&] { return stop || claimed >= count || claimed < consumed + window; });
                if (stop || claimed >= count)
                    return;
                i = claimed++;
            }
            Slot slot;
            try {
                slot.result.emplace(produce(i));
            } catch (...) {
                slot.failure = std::current_exception();
            }
            slot.done = true;
            bool awaited;
            {
                std::lock_guard<std::mutex> lock(mutex);
                slots[i % window] = std::move(slot);
                awaited = i == consumed;
            }
            if (awaited)
                headDone.notify_one();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::max(1u, threads); ++t)
        pool.emplace_back(worker);
    auto finish = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        placeFree.notify_all();
        for (std::thread& thread : pool)
            thread.join();
    };
    try {
        for (std::size_t i = 0; i < count; ++i) {
            Slot slot;
            {
                std::unique_lock<std::mutex> lock(mutex);
                headDone.wait(lock, [&] { return slots[i % window].done; });
                slot = std::move(slots[i % window]);
                slots[i % window] = Slot();
                consumed = i + 1;
            }
            placeFree.notify_one();
            if (slot.failure)
                std::rethrow_exception(slot.failure);
            consume(i, std::move(*slot.result));
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Order of the statutes in the index pages: by abbreviation, in the German
// order of the lists (numbers by their value: "GSGV 9" before "GSGV 14 2016").
std::string sortKey(std::string_view text) {
    std::string programText;
    appendUtf8AsAnsi(programText, text.data(), text.size());
    std::string key;
    normaris::text::appendSortKey(programText.data(), programText.size(), key);
    return key;
}

// A statute as the writer takes it: rendered, compressed, its words taken,
// so that the writer thread only writes.
struct PreparedStatute {
    ConvertedStatute statute;  // its topics and images moved out
    std::vector<build::PreparedTopic> topics;
    std::vector<std::pair<std::string, build::PackedBytes>> images;
    std::optional<build::Problem> failure;  // set: its topics are placeholders
    std::vector<std::uint64_t> digests;     // visibleDigest of each topic
};

PreparedStatute prepareStatute(ConvertedStatute statute) {
    PreparedStatute prepared;
    prepared.topics.reserve(statute.topics.size());
    for (build::TopicRecord& topic : statute.topics) {
        prepared.digests.push_back(visibleDigest(topic.title, topic.html));
        prepared.topics.push_back(build::prepareTopic(std::move(topic)));
    }
    statute.topics = {};
    for (auto& [id, bytes] : statute.images)
        prepared.images.emplace_back(std::move(id), build::packBytes(bytes));
    statute.images = {};
    prepared.statute = std::move(statute);
    return prepared;
}

struct Scan {
    StatuteInfo info;
    std::optional<build::Problem> failure;  // the statute cannot be read: skipped
    std::vector<std::string> ids;
    std::vector<std::string> keys;
    std::vector<CitedName> citations;
    std::string sortKey;
    std::string newestAmendment;
};

// What the log says of a statute that failed for a fault of the importer
// itself; the exception's own text is no message for a user.
const char* const unreadableStatute =
    "Die Vorschrift konnte wegen eines Fehlers des Importprogramms nicht gelesen werden";

void skipStatute(const build::Problem& problem, ImportSummary& summary, std::ostream& log) {
    log << "Vorschrift übersprungen: " << problem.format() << "\n";
    ++summary.failed;
}

// Stands in for a statute that could be listed but not converted, so that
// the links to it still lead somewhere.
std::vector<build::TopicRecord> placeholderTopics(const StatuteInfo& info, const std::vector<std::string>& sectionIds) {
    std::vector<build::TopicRecord> topics;
    build::TopicRecord overview;
    overview.textId = info.id;
    overview.title = statuteTopicTitle(info.abbreviation, info.title);
    overview.inContents = true;
    overview.parentId = letterId(info.letter);
    overview.level = statuteLevel;
    overview.printGroup = info.id;
    overview.html = "<div id=\"nsr\">\n<h1>" + htmlEscaped(info.title) +
                    "</h1>\n</div>\n<div id=\"nsb\" lang=\"de\">\n<p>Diese Vorschrift konnte beim Import nicht "
                    "gelesen werden.</p>\n</div>\n";
    topics.push_back(std::move(overview));
    for (const std::string& id : sectionIds) {
        build::TopicRecord section;
        section.textId = id;
        section.title = topics.front().title;
        section.html = "<div id=\"nsb\" lang=\"de\">\n<p>Dieser Teil der Vorschrift <a href=\"" + htmlEscaped(info.id) +
                       "\">" + htmlEscaped(info.title) + "</a> konnte beim Import nicht gelesen werden.</p>\n</div>\n";
        topics.push_back(std::move(section));
    }
    return topics;
}

void progressLine(const ImportOptions& options, const std::string& text) {
    if (options.progress)
        options.progress(text);
}

std::string letterList(const std::map<char, std::size_t>& letters) {
    std::string html = "<p class=\"buchstaben\">";
    bool first = true;
    for (const auto& [letter, count] : letters) {
        (void)count;
        if (!first)
            html += " ";
        first = false;
        html += "<a href=\"" + letterId(letter) + "\">";
        html += letterLabel(letter);
        html += "</a>";
    }
    html += "</p>\n";
    return html;
}

template <class Add>
void addContentsPages(Add&& add, const Catalogue& catalogue) {
    std::map<char, std::size_t> letters;
    for (const StatuteInfo& info : catalogue.statutes)
        ++letters[info.letter];

    build::TopicRecord start;
    start.textId = startTopicId;
    start.title = "Deutsches Bundesrecht";
    start.inContents = true;
    start.level = contentsLevel;
    start.html = "<div id=\"nsr\">\n<p class=\"kopfzeile\">Normaris \xC2\xB7 Bundesrecht</p>\n"
                 "<h1>Deutsches Bundesrecht</h1>\n</div>\n<div id=\"nsb\" lang=\"de\">\n"
                 "<p class=\"einleitung\">Gesetze, Verordnungen und weitere Vorschriften des Bundes, " +
                 std::to_string(catalogue.statutes.size()) +
                 " Vorschriften in der geltenden Fassung, geordnet nach ihren Abkürzungen.</p>\n";
    start.html += letterList(letters);
    start.html += "<ul class=\"inhalt\">\n";
    for (const auto& [letter, count] : letters) {
        start.html += "<li><a href=\"" + letterId(letter) + "\">";
        start.html += letterLabel(letter);
        start.html += "</a> \xE2\x80\x93 " + std::to_string(count) + (count == 1 ? " Vorschrift" : " Vorschriften") +
                      "</li>\n";
    }
    start.html += "</ul>\n</div>\n";
    add(std::move(start));

    for (const auto& [letter, count] : letters) {
        (void)count;
        build::TopicRecord page;
        page.textId = letterId(letter);
        std::string upper = letterLabel(letter);
        page.title = "Vorschriften mit " + upper;
        page.inContents = true;
        page.parentId = startTopicId;
        page.level = letterLevel;
        page.html = "<div id=\"nsr\">\n<p class=\"kopfzeile\"><a href=\"" + std::string(startTopicId) +
                    "\">Inhalt</a></p>\n<h1>" + page.title + "</h1>\n</div>\n<div id=\"nsb\" lang=\"de\">\n";
        page.html += letterList(letters);
        page.html += "<ul class=\"vorschriften\">\n";
        for (const StatuteInfo& info : catalogue.statutes) {
            if (info.letter != letter)
                continue;
            page.html += "<li><a href=\"" + htmlEscaped(info.id) + "\"><span class=\"abk\">";
            appendHtmlEscaped(page.html, info.abbreviation.empty() ? info.id : info.abbreviation);
            page.html += "</span></a> \xE2\x80\x93 ";
            appendHtmlEscaped(page.html, info.title);
            page.html += "</li>\n";
        }
        page.html += "</ul>\n</div>\n";
        add(std::move(page));
    }
}

// Gazettes in the order "BGBl I 1950" < "BGBl I 2015" < "BGBl II 1950".
bool gazetteBefore(const std::string& a, const std::string& b) {
    std::string nameA = a.substr(0, a.rfind(' '));
    std::string nameB = b.substr(0, b.rfind(' '));
    if (nameA != nameB)
        return nameA < nameB;
    return a < b;
}

}  // namespace

std::vector<StatuteSource> findStatutes(const fs::path& source, std::vector<SkippedEntry>* skipped) {
    std::error_code ec;
    if (!fs::is_directory(source, ec))
        throw ImportError("Das Verzeichnis " + source.string() + " gibt es nicht");
    fs::path root = source;
    if (fs::is_directory(source / "gesetze", ec))
        root = source / "gesetze";
    auto skip = [&](const fs::path& path, const char* reason) {
        if (skipped)
            skipped->push_back({path, reason});
    };
    std::vector<StatuteSource> found;
    for (fs::directory_iterator groups(root, ec), end; !ec && groups != end; groups.increment(ec)) {
        std::error_code entry;
        if (!groups->is_directory(entry)) {
            skip(groups->path(), "keine Vorschrift (kein Ordner)");
            continue;
        }
        // Every group folder is read: "a" to "z", and "1" or others.
        std::string group = asciiLower(groups->path().filename().string());
        std::error_code inner;
        for (fs::directory_iterator slugs(groups->path(), inner), last; !inner && slugs != last; slugs.increment(inner)) {
            // Whatever stands where a statute should is read, so that a
            // FIFO, a link to nowhere or an unreadable file is reported.
            const bool folder = slugs->is_directory(entry);
            const bool brokenLink = slugs->is_symlink(entry) && !fs::exists(slugs->status(entry));
            fs::path file = brokenLink ? slugs->path() : slugs->path() / "index.md";
            if (!brokenLink && !folder) {
                skip(slugs->path(), "keine Vorschrift (kein Ordner)");
                continue;
            }
            if (!brokenLink && !fs::exists(fs::symlink_status(file, entry))) {
                skip(slugs->path(), "keine Vorschrift (ohne index.md)");
                continue;
            }
            std::string name = slugs->path().filename().string();
            char first = group.size() == 1 ? group[0] : asciiLower(name.substr(0, 1))[0];
            found.push_back({file, name, first >= 'a' && first <= 'z' ? first : '0'});
        }
        if (inner)
            throw ImportError("Der Ordner " + groups->path().string() + " kann nicht gelesen werden (Fehlercode " +
                              std::to_string(inner.value()) + ")");
    }
    if (ec)
        throw ImportError("Der Ordner " + root.string() + " kann nicht gelesen werden (Fehlercode " +
                          std::to_string(ec.value()) + ")");
    if (found.empty())
        throw ImportError("In " + source.string() +
                          " stehen keine Vorschriften (erwartet: gesetze/<Buchstabe>/<Name>/index.md)");
    std::sort(found.begin(), found.end(), [](const StatuteSource& a, const StatuteSource& b) {
        return a.letter != b.letter ? a.letter < b.letter : a.folder < b.folder;
    });
    if (skipped)
        std::sort(skipped->begin(), skipped->end(),
                  [](const SkippedEntry& a, const SkippedEntry& b) { return a.path < b.path; });
    return found;
}

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The log beside the output, begun with what the import reads and what it
// passed over.
std::ofstream openLog(const ImportOptions& options, const std::vector<SkippedEntry>& skipped, ImportSummary& summary) {
    summary.log = options.log.empty() ? fs::path(options.output).replace_extension(".log") : options.log;
    std::error_code ec;
    if (!summary.log.parent_path().empty())
        fs::create_directories(summary.log.parent_path(), ec);
    std::ofstream log(summary.log, std::ios::trunc);
    if (!log)
        throw ImportError("Die Protokolldatei " + summary.log.string() + " kann nicht angelegt werden");
    log << "Import von " << options.source.string() << " nach " << options.output.string() << "\n";
    for (const SkippedEntry& entry : skipped)
        log << "Übersprungen: " << entry.path.string() << ": " << entry.reason << "\n";
    return log;
}

// The earlier edition, if any, read before the long work begins so that a
// file that is none is refused at once.
std::unique_ptr<PreviousEdition> readPrevious(const ImportOptions& options, unsigned threads, ImportSummary& summary) {
    if (options.previous.empty())
        return nullptr;
    const auto reading = Clock::now();
    progressLine(options, "Frühere Ausgabe " + options.previous.string() + " ...");
    auto previous = std::make_unique<PreviousEdition>(options.previous, threads);
    summary.previousSeconds = secondsSince(reading);
    return previous;
}

// The first pass over one statute: titles, abbreviations and headings.
void scanStatute(const StatuteSource& source, Scan& scan) {
    StatuteInfo& info = scan.info;
    info.file = source.file;
    info.folder = source.folder;
    info.letter = source.letter;
    try {
        std::string text = readSourceFile(info.file);
        StatuteFile file = parseStatuteFile(text, false);
        info.abbreviation = file.abbreviation;
        info.title = file.title;
        info.kind = kindOfNorm(file.title);
        if (const MetadataEntry* enacted = file.find("Ausfertigungsdatum"))
            info.enacted = enacted->value;
        if (const MetadataEntry* fundstelle = file.find("Fundstelle"))
            parseFundstelle(fundstelle->value, info.gazette, info.page);
        if (const MetadataEntry* revised = file.find("Neugefasst durch"))
            info.revision = revisionEntry(revised->value);
        scan.ids = sectionIds(file, info.id);
        scan.keys = citableKeys(file);
        scan.citations = citedNames(text);
        scan.sortKey = sortKey(info.abbreviation.empty() ? info.title : info.abbreviation);
        scan.newestAmendment = newestAmendment(file);
    } catch (const StatuteFormatError& e) {
        scan.failure = build::Problem{{info.file.string(), e.line()}, e.what()};
    } catch (const ImportError& e) {
        scan.failure = build::Problem{{info.file.string(), 0}, e.what()};
    } catch (const std::exception&) {
        scan.failure = build::Problem{{info.file.string(), 1}, unreadableStatute};
    }
}

std::vector<Scan> scanStatutes(const std::vector<StatuteSource>& sources, unsigned threads) {
    // Statute ids from the folder names, in folder order: a clash is
    // resolved the same way on every import of the same corpus.
    std::vector<Scan> scans(sources.size());
    {
        std::vector<std::string> folders;
        for (const StatuteSource& source : sources)
            folders.push_back(source.folder);
        std::vector<std::string> ids = assignStatuteIds(folders);
        for (std::size_t i = 0; i < sources.size(); ++i)
            scans[i].info.id = std::move(ids[i]);
    }
    parallelFor(sources.size(), threads, [&](std::size_t i) { scanStatute(sources[i], scans[i]); });
    return scans;
}

// A statute that cannot be read is left out, and nothing links to it; the
// others in the order of the index pages.
void keepReadable(std::vector<Scan>& scans, const ImportOptions& options, ImportSummary& summary, std::ostream& log) {
    for (const Scan& scan : scans)
        if (scan.failure)
            skipStatute(*scan.failure, summary, log);
    std::erase_if(scans, [](const Scan& scan) { return scan.failure.has_value(); });
    if (scans.empty())
        throw ImportError("Keine der Vorschriften in " + options.source.string() +
                          " konnte gelesen werden (Näheres in " + summary.log.string() + ")");
    std::stable_sort(scans.begin(), scans.end(), [](const Scan& a, const Scan& b) {
        if (a.info.letter != b.info.letter)
            return a.info.letter < b.info.letter;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.info.folder < b.info.folder;
    });
}

// What the first pass learnt, for the second.
struct Scanned {
    Catalogue catalogue;
    std::vector<std::vector<std::string>> sectionIdsOf;  // of each statute of the catalogue
    std::string newestAmendment;
};

Scanned catalogueOf(std::vector<Scan>&& scans) {
    Scanned scanned;
    scanned.sectionIdsOf.reserve(scans.size());
    for (Scan& scan : scans) {
        scanned.newestAmendment = std::max(scanned.newestAmendment, scan.newestAmendment);
        scanned.catalogue.add(std::move(scan.info), scan.ids, scan.keys);
        scanned.catalogue.addCitations(std::move(scan.citations));
        scanned.sectionIdsOf.push_back(std::move(scan.ids));
        scan.ids = {};
        scan.keys = {};
        scan.citations = {};
    }
    scans.clear();
    scans.shrink_to_fit();
    scanned.catalogue.finish();
    return scanned;
}

build::WriterOptions writerOptionsFor(const ImportOptions& options) {
    build::WriterOptions writerOptions;
    writerOptions.fulltextForm = options.fulltextForm;
    writerOptions.progressEvery = 10000;
    writerOptions.citedBy = true;
    writerOptions.progressContext = const_cast<ImportOptions*>(&options);
    if (options.progress)
        writerOptions.progress = [](std::size_t topics, void* context) {
            static_cast<const ImportOptions*>(context)->progress(std::to_string(topics) + " Themen geschrieben");
        };
    return writerOptions;
}

// Refuses an earlier edition that is not one of this library.
void checkRelated(const PreviousEdition& previous, const Scanned& scanned) {
    std::vector<std::string> newIds = {startTopicId};
    for (std::size_t i = 0; i < scanned.catalogue.statutes.size(); ++i) {
        newIds.push_back(scanned.catalogue.statutes[i].id);
        newIds.insert(newIds.end(), scanned.sectionIdsOf[i].begin(), scanned.sectionIdsOf[i].end());
    }
    for (std::string& id : newIds)
        Utf8ToAnsi(id);
    previous.checkRelated(statuteLibraryIdentity, newIds);
}

}  // namespace

std::vector<build::CategoryRecord> statuteCategories(const Catalogue& catalogue) {
    std::set<std::string> kinds;
    std::set<std::string, decltype(&gazetteBefore)> gazettes(&gazetteBefore);
    for (const StatuteInfo& info : catalogue.statutes) {
        kinds.insert(info.kind);
        if (!info.gazette.empty())
            gazettes.insert(info.gazette);
    }
    std::vector<build::CategoryRecord> categories;
    for (const std::string& kind : kinds)
        categories.push_back({"g:" + kind, kind, "g", {}});
    for (const std::string& gazette : gazettes)
        categories.push_back({"n:" + gazette, gazette, "n", {}});
    return categories;
}

namespace {

// The second pass over one statute, on a worker: converted and prepared for
// the writer, or placeholders with the reason it could not be converted.
PreparedStatute convertForWriter(const Scanned& scanned, std::size_t i) {
    const StatuteInfo& info = scanned.catalogue.statutes[i];
    std::optional<build::Problem> failure;
    try {
        std::string text = readSourceFile(info.file);
        ConvertedStatute converted = convertStatute(scanned.catalogue, static_cast<int>(i), text);
        if (converted.errors.empty())
            return prepareStatute(std::move(converted));
        failure = converted.errors.front();
    } catch (const StatuteFormatError& e) {
        failure = build::Problem{{info.file.string(), e.line()}, e.what()};
    } catch (const ImportError& e) {
        failure = build::Problem{{info.file.string(), 0}, e.what()};
    } catch (const std::exception&) {
        failure = build::Problem{{info.file.string(), convertingLine()}, unreadableStatute};
    }
    ConvertedStatute placeholder;
    placeholder.topics = placeholderTopics(info, scanned.sectionIdsOf[i]);
    PreparedStatute prepared = prepareStatute(std::move(placeholder));
    prepared.failure = std::move(failure);
    return prepared;
}

// The writer's side of the second pass: topics in order, each noted for
// the changes against the earlier edition.
class StatuteSink {
public:
    StatuteSink(build::LibraryWriter& writer, EditionChanges& changes, ImportSummary& summary, std::ostream& log)
        : m_writer(writer), m_changes(changes), m_summary(summary), m_log(log) {}

    void addTopic(build::PreparedTopic topic, std::uint64_t digest) {
        std::string id = topic.record.textId;
        Utf8ToAnsi(id);
        m_changes.topic(id, digest, topic.record.printGroup);
        m_writer.addTopic(std::move(topic));
    }

    void addStatute(PreparedStatute&& prepared) {
        const ConvertedStatute& statute = prepared.statute;
        if (prepared.failure)
            skipStatute(*prepared.failure, m_summary, m_log);
        for (const build::Problem& warning : statute.warnings)
            m_log << "Warnung: " << warning.format() << "\n";
        m_summary.warnings += statute.warnings.size();
        m_summary.missingImages += statute.missingImages;
        m_summary.definitions += statute.definitions;
        m_summary.markdownBytes += statute.markdownBytes;
        for (const auto& [id, bytes] : prepared.images)
            m_writer.addImage(id, bytes);
        for (const auto& [name, bytes] : statute.pdfs)
            m_writer.addPdf(name, bytes);
        for (std::size_t t = 0; t < prepared.topics.size(); ++t)
            addTopic(std::move(prepared.topics[t]), prepared.digests[t]);
        if (!prepared.failure)
            ++m_summary.statutes;
    }

private:
    build::LibraryWriter& m_writer;
    EditionChanges& m_changes;
    ImportSummary& m_summary;
    std::ostream& m_log;
};

// The statutes rendered on the workers and written in catalogue order.
void writeStatutes(const Scanned& scanned, unsigned threads, const ImportOptions& options, StatuteSink& sink,
                   ImportSummary& summary) {
    const std::size_t count = scanned.catalogue.statutes.size();
    std::size_t statutesDone = 0;
    Clock::time_point lastConsumed = Clock::now();
    orderedPipeline<PreparedStatute>(
        count, threads, pipelineWindow(threads), [&](std::size_t i) { return convertForWriter(scanned, i); },
        [&](std::size_t, PreparedStatute&& prepared) {
            Clock::time_point arrived = Clock::now();
            summary.waitSeconds += std::chrono::duration<double>(arrived - lastConsumed).count();
            sink.addStatute(std::move(prepared));
            lastConsumed = Clock::now();
            summary.writeSeconds += std::chrono::duration<double>(lastConsumed - arrived).count();
            // What the workers allocated is freed here, on another thread, and
            // would stay with their allocator arenas; hand it back now and then
            // so that the import stays small however long it runs.
            if (statutesDone % 200 == 199)
                malloc_trim(0);
            if (++statutesDone % 500 == 0 || statutesDone == count)
                progressLine(options, std::to_string(statutesDone) + " von " + std::to_string(count) +
                                          " Vorschriften gelesen");
        });
}

// Keywords, the full-text index and the writer's checks; its problems go
// to the log too.
void finishLibrary(build::LibraryWriter& writer, ImportSummary& summary, std::ostream& log) {
    build::BuildSummary built;
    Clock::time_point finishing = Clock::now();
    try {
        built = writer.finish();
        summary.finishSeconds = secondsSince(finishing);
    } catch (const build::BuildError& e) {
        for (const build::Problem& problem : e.problems())
            log << "Fehler: " << problem.format() << "\n";
        throw;
    }
    summary.topics = built.topics;
    summary.images = built.images;
    summary.pdfs = built.pdfs;
    summary.keywords = built.keywords;
    summary.databaseBytes = built.bytes;
}

void logSummary(const ImportSummary& summary, std::ostream& log) {
    log << summary.statutes << " Vorschriften (" << summary.skipped << " Einträge übersprungen), " << summary.failed
        << " Vorschriften nicht lesbar, " << summary.topics << " Themen, " << summary.images << " Bilder ("
        << summary.missingImages << " fehlen), " << summary.pdfs << " PDFs, " << summary.keywords << " Stichwörter ("
        << summary.definitions << " Begriffsbestimmungen), " << summary.warnings << " Warnungen\n";
    char timing[200];
    std::snprintf(timing, sizeof timing,
                  "Zeit: %.1f s (Verzeichnis %.1f s, Schreiben %.1f s, Warten auf Text %.1f s, Abschluss %.1f s)\n",
                  summary.seconds, summary.scanSeconds, summary.writeSeconds, summary.waitSeconds, summary.finishSeconds);
    log << timing;
}

}  // namespace

ImportSummary importStatutes(const ImportOptions& options) {
    const auto started = Clock::now();
    const unsigned threads = threadCount(options.threads);
    ImportSummary summary;

    std::vector<SkippedEntry> skipped;
    std::vector<StatuteSource> sources = findStatutes(options.source, &skipped);
    summary.skipped = skipped.size();
    progressLine(options, "Gefunden: " + std::to_string(sources.size()) + " Vorschriften in " + options.source.string() +
                              (skipped.empty() ? "" : ", " + std::to_string(skipped.size()) + " übersprungen"));
    std::ofstream log = openLog(options, skipped, summary);
    std::unique_ptr<PreviousEdition> previous = readPrevious(options, threads, summary);

    // First pass: titles, abbreviations and headings of all statutes.
    std::vector<Scan> scans = scanStatutes(sources, threads);
    keepReadable(scans, options, summary, log);
    const Scanned scanned = catalogueOf(std::move(scans));
    summary.scanSeconds = secondsSince(started);
    progressLine(options, "Verzeichnis: " + std::to_string(scanned.catalogue.topicCount()) + " Themen in " +
                              std::to_string(scanned.catalogue.statutes.size()) + " Vorschriften");

    // Second pass: the database.
    const build::WriterOptions writerOptions = writerOptionsFor(options);
    if (previous)
        checkRelated(*previous, scanned);
    EditionChanges changes(previous.get());
    build::LibraryWriter writer(options.output, writerOptions);
    summary.edition = editionText(scanned.newestAmendment, options.stand);
    writer.setDataVersion(summary.edition);
    for (const auto& [id, bytes] : statuteResources())
        writer.addResource(id, bytes);
    const std::vector<build::CategoryRecord> categories = statuteCategories(scanned.catalogue);
    for (const build::CategoryRecord& category : categories)
        writer.addCategory(category);
    summary.categories = categories.size();

    StatuteSink sink(writer, changes, summary, log);
    addContentsPages(
        [&](build::TopicRecord record) {
            const std::uint64_t digest = visibleDigest(record.title, record.html);
            sink.addTopic(build::prepareTopic(std::move(record)), digest);
        },
        scanned.catalogue);
    writeStatutes(scanned, threads, options, sink, summary);

    try {
        changes.write(writer.database(), statuteLibraryIdentity, summary.edition);
    } catch (const build::SqliteError& e) {
        writer.addProblem({options.output.string(), 0}, e.what());
    }
    summary.added = changes.added;
    summary.changed = changes.changed;
    summary.gone = changes.gone;

    progressLine(options, "Stichwörter, Volltextindex und Prüfung ...");
    finishLibrary(writer, summary, log);
    summary.seconds = secondsSince(started);
    logSummary(summary, log);
    return summary;
}

}  // namespace normaris::import
