/*
 * Finds the statutes of a corpus and writes them into one library database in two passes. The
 * first reads the files in parallel and collects titles, headings and ids into a catalogue; the
 * second converts each statute with that catalogue, so that links can point to statutes not yet
 * written. Conversion runs on worker threads, while orderedPipeline brings the results back to the
 * calling thread in catalogue order, where the writer, the log and the summary are used without
 * locks. Statutes that fail in the first pass are left out; those that fail in the second get
 * placeholder pages.
 */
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

// Turns the reason text of readRegularFile, empty on success, into an ImportError, which both
// passes catch per statute so that one unreadable file does not end the import.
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
    // An explicit number is taken as it is, even above the number of processors.
    if (wanted > 0)
        return wanted;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    // Reached when the affinity cannot be queried. hardware_concurrency may return 0 for unknown,
    // so at least one thread is made sure of.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs work(i) for i in [0, count) on `threads` threads.
template <class Work>
void parallelFor(std::size_t count, unsigned threads, Work work) {
    // Shared by the threads as the next free index. The atomic increment gives each index to one
    // thread, so work(i) may write to element i of a vector without a lock.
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
                // Only the first exception is kept for the caller; later ones from threads still
                // at work are dropped.
                if (!failure)
                    failure = std::current_exception();
                // Leaves no index to claim, so the other threads stop after the item they are
                // working on.
                next = count;
            }
        }
    };
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread takes part through run() below. With one thread no
    // other is started.
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(run);
    run();
    // The threads refer to locals of this function, so they must end before it returns or throws.
    // After the joins, failure can be read without its mutex.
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
    // One place in the ring between workers and consumer. A filled place has done set and holds
    // either a result or a failure; a default Slot is a free one.
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr failure;
        bool done = false;
    };
    // Index i uses place i % window: with a window of 16, indices 3 and 19 share place 3.
    std::vector<Slot> slots(window);
    std::mutex mutex;
    // Two conditions, so that each wakes only the threads it concerns: a
    // freed place one worker, the awaited result the consumer.
    std::condition_variable placeFree;
    std::condition_variable headDone;
    // Guarded by mutex like slots, consumed and stop. Claims are handed out in rising order and
    // never run more than window ahead of consumed.
    std::size_t claimed = 0;
    std::size_t consumed = 0;  // also the index the consumer waits for
    bool stop = false;

    auto worker = [&] {
        while (true) {
            std::size_t i;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The limit keeps two unfinished indices out of one place. With window 16 and
                // consumed at 3, indices up to 18 may be claimed; 19 has to wait until 3 has been
                // taken out.
                placeFree.wait(lock, [&] { return stop || claimed >= count || claimed < consumed + window; });
                if (stop || claimed >= count)
                    return;
                i = claimed++;
            }
            // Filled without the lock, so that the slow produce(i) calls run side by side; only
            // the move into the ring is serialised.
            Slot slot;
            try {
                slot.result.emplace(produce(i));
            } catch (...) {
                // The exception travels in the slot and is thrown on the calling thread when its
                // turn comes, after all lower indices have been consumed.
                slot.failure = std::current_exception();
            }
            slot.done = true;
            bool awaited;
            {
                std::lock_guard<std::mutex> lock(mutex);
                slots[i % window] = std::move(slot);
                // Compared under the lock, because the consumer changes consumed there. A result
                // that is not yet awaited needs no signal: the consumer's wait tests done before
                // it sleeps.
                awaited = i == consumed;
            }
            if (awaited)
                headDone.notify_one();
        }
    };
    std::vector<std::thread> pool;
    // Unlike in parallelFor, the calling thread only consumes, so all producers are started here,
    // at least one of them.
    for (unsigned t = 0; t < std::max(1u, threads); ++t)
        pool.emplace_back(worker);
    // Needed on both ways out, since the workers refer to locals of this function. A worker inside
    // produce() still completes its item before it sees stop.
    auto finish = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the lock so that a worker between testing its condition and going to sleep
            // cannot miss the change.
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
                // A move leaves done set in the source. Without this reset the consumer would take
                // the place as filled again when it comes to index i + window.
                slots[i % window] = Slot();
                // Advanced before consume() runs, so a worker can already use the freed place
                // while this result is being written.
                consumed = i + 1;
            }
            placeFree.notify_one();
            if (slot.failure)
                std::rethrow_exception(slot.failure);
            // A slot without a failure has its result set, so the dereference is valid here.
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
    // The sort key is made from the ANSI form of the text, so the UTF-8 abbreviation is converted
    // first.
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

// Called from the workers, so that the costly preparation happens off the writing thread. The
// three vectors topics, digests and images keep the order of the statute's own; topics[t] and
// digests[t] belong together.
PreparedStatute prepareStatute(ConvertedStatute statute) {
    PreparedStatute prepared;
    prepared.topics.reserve(statute.topics.size());
    for (build::TopicRecord& topic : statute.topics) {
        // Must come before prepareTopic, which is handed the record by move.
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

// What the first pass learns of one statute. Each element is filled by a single worker and read by
// the calling thread after parallelFor has returned.
struct Scan {
    StatuteInfo info;
    std::optional<build::Problem> failure;  // the statute cannot be read: skipped
    std::vector<std::string> ids;
    std::vector<std::string> keys;
    std::vector<CitedName> citations;
    std::string sortKey;
    // The largest of these over all statutes is passed to editionText for the edition's name.
    std::string newestAmendment;
};

// What the log says of a statute that failed for a fault of the importer
// itself; the exception's own text is no message for a user.
const char* const unreadableStatute =
    "Die Vorschrift konnte wegen eines Fehlers des Importprogramms nicht gelesen werden";

// Used after both passes and only on the calling thread, so neither the log nor the counter needs
// a lock. Each failed statute raises summary.failed once, whichever pass it failed in.
void skipStatute(const build::Problem& problem, ImportSummary& summary, std::ostream& log) {
    log << "Vorschrift übersprungen: " << problem.format() << "\n";
    ++summary.failed;
}

// Stands in for a statute that could be listed but not converted, so that
// the links to it still lead somewhere.
std::vector<build::TopicRecord> placeholderTopics(const StatuteInfo& info, const std::vector<std::string>& sectionIds) {
    // Gives one page for the overview and one for each section id, the same ids the first pass
    // entered in the catalogue.
    std::vector<build::TopicRecord> topics;
    build::TopicRecord overview;
    overview.textId = info.id;
    overview.title = info.abbreviation.empty() ? info.title : info.abbreviation + " \xE2\x80\x93 " + info.title;
    overview.inContents = true;
    overview.parentId = letterId(info.letter);
    overview.level = statuteLevel;
    overview.printGroup = info.id;
    overview.html = "<div id=\"nsr\">\n<h1>" + escaped(info.title) +
                    "</h1>\n</div>\n<div id=\"nsb\" lang=\"de\">\n<p>Diese Vorschrift konnte beim Import nicht "
                    "gelesen werden.</p>\n</div>\n";
    topics.push_back(std::move(overview));
    for (const std::string& id : sectionIds) {
        build::TopicRecord section;
        section.textId = id;
        // Only the ids of the sections are at hand, so their pages take the overview's title. It
        // is read from the vector because the overview itself has been moved into it.
        section.title = topics.front().title;
        section.html = "<div id=\"nsb\" lang=\"de\">\n<p>Dieser Teil der Vorschrift <a href=\"" + escaped(info.id) +
                       "\">" + escaped(info.title) + "</a> konnte beim Import nicht gelesen werden.</p>\n</div>\n";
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
    // The map is ordered by character and '0' sorts before 'a', so the link "0–9" comes first.
    // Letters without a statute are not in the map and get no link, as they get no page either.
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
    // The pages to create follow from this count: the start page is added first, then one page
    // below it for each letter that occurs.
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
        // The singular is used for exactly one statute, as in "1 Vorschrift" against "2
        // Vorschriften".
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
        // Goes through the whole catalogue for each letter. The statutes were added in sorted
        // order, so each page lists them by abbreviation without sorting again.
        for (const StatuteInfo& info : catalogue.statutes) {
            if (info.letter != letter)
                continue;
            page.html += "<li><a href=\"" + escaped(info.id) + "\"><span class=\"abk\">";
            appendEscaped(page.html, info.abbreviation.empty() ? info.id : info.abbreviation);
            page.html += "</span></a> \xE2\x80\x93 ";
            appendEscaped(page.html, info.title);
            page.html += "</li>\n";
        }
        page.html += "</ul>\n</div>\n";
        add(std::move(page));
    }
}

// Gazettes in the order "BGBl I 1950" < "BGBl I 2015" < "BGBl II 1950".
bool gazetteBefore(const std::string& a, const std::string& b) {
    // Cuts off the year: "BGBl I 2015" has the name "BGBl I", which sorts before "BGBl II". Equal
    // names fall through to comparing the whole text, and so the year. Without a space, rfind
    // gives npos and the whole text is the name.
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
    // Both the corpus folder and its subfolder "gesetze" are accepted as source; the subfolder is
    // preferred where it exists.
    fs::path root = source;
    if (fs::is_directory(source / "gesetze", ec))
        root = source / "gesetze";
    auto skip = [&](const fs::path& path, const char* reason) {
        if (skipped)
            skipped->push_back({path, reason});
    };
    std::vector<StatuteSource> found;
    for (fs::directory_iterator groups(root, ec), end; !ec && groups != end; groups.increment(ec)) {
        // Separate from ec, so that a failed query on one entry does not end the loop over the
        // groups or pass for an error of the root folder.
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
            // is_symlink looks at the link itself, status at its target. A link without a target
            // is entered under its own path, so that reading it in the first pass fails and is
            // logged.
            const bool brokenLink = slugs->is_symlink(entry) && !fs::exists(slugs->status(entry));
            fs::path file = brokenLink ? slugs->path() : slugs->path() / "index.md";
            if (!brokenLink && !folder) {
                skip(slugs->path(), "keine Vorschrift (kein Ordner)");
                continue;
            }
            // symlink_status does not follow links, so an index.md that points nowhere still
            // counts as present and is reported as unreadable instead of being skipped.
            if (!brokenLink && !fs::exists(fs::symlink_status(file, entry))) {
                skip(slugs->path(), "keine Vorschrift (ohne index.md)");
                continue;
            }
            std::string name = slugs->path().filename().string();
            // A group name of one character decides the letter; under a longer one the first
            // character of the folder name does. In group "b" the letter is 'b', in group "1" it
            // is '0', and folder "Abc" in group "neu" goes to 'a'.
            char first = group.size() == 1 ? group[0] : asciiLower(name.substr(0, 1))[0];
            found.push_back({file, name, first >= 'a' && first <= 'z' ? first : '0'});
        }
        // An error while listing also ends the loop, so it is tested afterwards. A partly read
        // folder would otherwise pass as complete and its missing statutes as gone.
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
    // Directory iteration has no defined order. assignStatuteIds favours the earlier of two
    // clashing names, so a fixed order is needed to keep the ids stable.
    std::sort(found.begin(), found.end(), [](const StatuteSource& a, const StatuteSource& b) {
        return a.letter != b.letter ? a.letter < b.letter : a.folder < b.folder;
    });
    if (skipped)
        std::sort(skipped->begin(), skipped->end(),
                  [](const SkippedEntry& a, const SkippedEntry& b) { return a.path < b.path; });
    return found;
}

ImportSummary importStatutes(const ImportOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    const unsigned threads = threadCount(options.threads);
    ImportSummary summary;

    std::vector<SkippedEntry> skipped;
    std::vector<StatuteSource> sources = findStatutes(options.source, &skipped);
    summary.skipped = skipped.size();
    progressLine(options, "Gefunden: " + std::to_string(sources.size()) + " Vorschriften in " + options.source.string() +
                              (skipped.empty() ? "" : ", " + std::to_string(skipped.size()) + " übersprungen"));

    // Without --log the log stands beside the output: "recht.dat" gives "recht.log".
    summary.log = options.log.empty() ? fs::path(options.output).replace_extension(".log") : options.log;
    std::error_code ec;
    // The error code is not looked at, because a folder that could not be created shows when the
    // log is opened below.
    if (!summary.log.parent_path().empty())
        fs::create_directories(summary.log.parent_path(), ec);
    std::ofstream log(summary.log, std::ios::trunc);
    if (!log)
        throw ImportError("Die Protokolldatei " + summary.log.string() + " kann nicht angelegt werden");
    log << "Import von " << options.source.string() << " nach " << options.output.string() << "\n";
    for (const SkippedEntry& entry : skipped)
        log << "Übersprungen: " << entry.path.string() << ": " << entry.reason << "\n";

    // The earlier edition first: a file that is none is refused before the
    // long work begins.
    std::unique_ptr<PreviousEdition> previous;
    if (!options.previous.empty()) {
        const auto reading = std::chrono::steady_clock::now();
        progressLine(options, "Frühere Ausgabe " + options.previous.string() + " ...");
        previous = std::make_unique<PreviousEdition>(options.previous, threads);
        summary.previousSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - reading).count();
    }

    // Statute ids from the folder names, in folder order: a clash is
    // resolved the same way on every import of the same corpus.
    std::vector<Scan> scans(sources.size());
    {
        std::vector<std::string> folders;
        for (const StatuteSource& source : sources)
            folders.push_back(source.folder);
        // Done on one thread before the parallel pass, since each id depends on those given out
        // before it. scans[i] and sources[i] describe the same statute until the scans are
        // filtered.
        std::vector<std::string> ids = assignStatuteIds(folders);
        for (std::size_t i = 0; i < sources.size(); ++i)
            scans[i].info.id = std::move(ids[i]);
    }

    // First pass: titles, abbreviations and headings.
    parallelFor(sources.size(), threads, [&](std::size_t i) {
        // Exceptions are caught per statute below, because one that left this function would make
        // parallelFor give up the remaining files.
        Scan& scan = scans[i];
        StatuteInfo& info = scan.info;
        info.file = sources[i].file;
        info.folder = sources[i].folder;
        info.letter = sources[i].letter;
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
            // Needs info.id from the assignment above, as each section id starts with it.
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
    });
    // A statute that cannot be read is left out, and nothing links to it.
    for (const Scan& scan : scans)
        if (scan.failure)
            skipStatute(*scan.failure, summary, log);
    // Removed only after the ids were assigned, so a file that cannot be read does not alter the
    // ids of the others.
    std::erase_if(scans, [](const Scan& scan) { return scan.failure.has_value(); });
    if (scans.empty())
        throw ImportError("Keine der Vorschriften in " + options.source.string() +
                          " konnte gelesen werden (Näheres in " + summary.log.string() + ")");
    // This order is for the lists and the writing. The ids were fixed by folder order before, so a
    // changed abbreviation moves a statute in the lists but leaves its id as it is.
    std::stable_sort(scans.begin(), scans.end(), [](const Scan& a, const Scan& b) {
        if (a.info.letter != b.info.letter)
            return a.info.letter < b.info.letter;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        // The folder name settles equal sort keys.
        return a.info.folder < b.info.folder;
    });
    Catalogue catalogue;
    // Indexed like catalogue.statutes; the second pass takes the ids for placeholder pages from
    // here.
    std::vector<std::vector<std::string>> sectionIdsOf;
    sectionIdsOf.reserve(scans.size());
    std::string newest;
    for (Scan& scan : scans) {
        // The values are compared as text, and an empty one loses to any other.
        newest = std::max(newest, scan.newestAmendment);
        // Must precede the move of scan.ids further down, since the catalogue is given the ids
        // first.
        catalogue.add(std::move(scan.info), scan.ids, scan.keys);
        catalogue.addCitations(std::move(scan.citations));
        sectionIdsOf.push_back(std::move(scan.ids));
        scan.ids = {};
        scan.keys = {};
        scan.citations = {};
    }
    // The scans are used up. Dropping them here keeps them from taking memory during the long
    // second pass.
    scans.clear();
    scans.shrink_to_fit();
    catalogue.finish();
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };
    // Counted from the very start, so it includes finding the files and reading the earlier
    // edition.
    summary.scanSeconds = seconds(started);
    progressLine(options, "Verzeichnis: " + std::to_string(catalogue.topicCount()) + " Themen in " +
                              std::to_string(catalogue.statutes.size()) + " Vorschriften");

    // Second pass: the database.
    build::WriterOptions writerOptions;
    writerOptions.fulltextForm = options.fulltextForm;
    writerOptions.progressEvery = 10000;
    writerOptions.citedBy = true;
    // The writer takes a plain function pointer and a void pointer, so the options go through the
    // context. The callback casts them back to const and does not change them.
    writerOptions.progressContext = const_cast<ImportOptions*>(&options);
    if (options.progress)
        writerOptions.progress = [](std::size_t topics, void* context) {
            static_cast<const ImportOptions*>(context)->progress(std::to_string(topics) + " Themen geschrieben");
        };
    if (previous) {
        // Collects the start page, the overviews and the sections, but not the letter pages.
        std::vector<std::string> newIds = {startTopicId};
        for (std::size_t i = 0; i < catalogue.statutes.size(); ++i) {
            newIds.push_back(catalogue.statutes[i].id);
            newIds.insert(newIds.end(), sectionIdsOf[i].begin(), sectionIdsOf[i].end());
        }
        // The ids are compared in their ANSI form, the same conversion as in noteTopic.
        for (std::string& id : newIds)
            Utf8ToAnsi(id);
        // Runs before the writer is created, so an exception from this check ends the import
        // before the output is begun.
        previous->checkRelated(statuteLibraryIdentity, newIds);
    }
    // The pointer is null without an earlier edition; the topics are noted all the same.
    EditionChanges changes(previous.get());
    // Has to be called before the topic is moved to the writer, because it reads the id and print
    // group from the record.
    auto noteTopic = [&changes](const build::PreparedTopic& topic, std::uint64_t digest) {
        std::string id = topic.record.textId;
        Utf8ToAnsi(id);
        changes.topic(id, digest, topic.record.printGroup);
    };

    // The writer is used from this thread alone: directly below, by the contents pages and in the
    // consuming half of the pipeline.
    build::LibraryWriter writer(options.output, writerOptions);
    summary.edition = editionText(newest, options.stand);
    writer.setDataVersion(summary.edition);
    for (const auto& [id, bytes] : statuteResources())
        writer.addResource(id, bytes);

    std::set<std::string> kinds;
    // The comparison is a function pointer type, so the set must be given the function itself; a
    // default-constructed set would call a null pointer. Repeated gazettes are kept once.
    std::set<std::string, decltype(&gazetteBefore)> gazettes(&gazetteBefore);
    for (const StatuteInfo& info : catalogue.statutes) {
        kinds.insert(info.kind);
        if (!info.gazette.empty())
            gazettes.insert(info.gazette);
    }
    // The prefixes "g:" and "n:" keep the ids of kinds and gazettes apart even if their texts were
    // the same.
    for (const std::string& kind : kinds)
        writer.addCategory({"g:" + kind, kind, "g", {}});
    for (const std::string& gazette : gazettes)
        writer.addCategory({"n:" + gazette, gazette, "n", {}});
    summary.categories = kinds.size() + gazettes.size();

    addContentsPages(
        [&](build::TopicRecord record) {
            // Taken first, because the next statement moves the record away.
            const std::uint64_t digest = visibleDigest(record.title, record.html);
            build::PreparedTopic topic = build::prepareTopic(std::move(record));
            noteTopic(topic, digest);
            writer.addTopic(std::move(topic));
        },
        catalogue);

    const std::size_t count = catalogue.statutes.size();
    std::size_t statutesDone = 0;
    Clock::time_point lastConsumed = Clock::now();
    // The first function runs on the workers, the second on this thread in catalogue order. With 8
    // threads, at most 32 statutes are claimed ahead of the one awaited.
    orderedPipeline<PreparedStatute>(
        count, threads, pipelineWindow(threads),
        [&](std::size_t i) {
            const StatuteInfo& info = catalogue.statutes[i];
            std::optional<build::Problem> failure;
            try {
                std::string text = readSourceFile(info.file);
                ConvertedStatute converted = convertStatute(catalogue, static_cast<int>(i), text);
                // A single error discards the whole conversion in favour of placeholder pages;
                // only the first error is reported.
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
            // Keeps the ids promised by the catalogue, which other statutes may already link to.
            // An exception thrown from here on is no longer caught per statute and ends the
            // import.
            ConvertedStatute placeholder;
            placeholder.topics = placeholderTopics(info, sectionIdsOf[i]);
            PreparedStatute prepared = prepareStatute(std::move(placeholder));
            prepared.failure = std::move(failure);
            return prepared;
        },
        [&](std::size_t, PreparedStatute&& prepared) {
            const ConvertedStatute& statute = prepared.statute;
            Clock::time_point arrived = Clock::now();
            // Time this thread stood idle between two statutes. A large value against writeSeconds
            // means that the workers, not the writer, set the pace.
            summary.waitSeconds += std::chrono::duration<double>(arrived - lastConsumed).count();
            // A failed statute is logged here, but its placeholder topics still go through the
            // loop below. It counts in summary.failed and not in summary.statutes.
            if (prepared.failure)
                skipStatute(*prepared.failure, summary, log);
            for (const build::Problem& warning : statute.warnings)
                log << "Warnung: " << warning.format() << "\n";
            summary.warnings += statute.warnings.size();
            summary.missingImages += statute.missingImages;
            summary.definitions += statute.definitions;
            summary.markdownBytes += statute.markdownBytes;
            for (const auto& [id, bytes] : prepared.images)
                writer.addImage(id, bytes);
            for (const auto& [name, bytes] : statute.pdfs)
                writer.addPdf(name, bytes);
            for (std::size_t t = 0; t < prepared.topics.size(); ++t) {
                // Noted before the move in the next statement, with the digest the worker computed
                // from the original title and text.
                noteTopic(prepared.topics[t], prepared.digests[t]);
                writer.addTopic(std::move(prepared.topics[t]));
            }
            if (!prepared.failure)
                ++summary.statutes;
            lastConsumed = Clock::now();
            summary.writeSeconds += std::chrono::duration<double>(lastConsumed - arrived).count();
            // What the workers allocated is freed here, on another thread, and
            // would stay with their allocator arenas; hand it back now and then
            // so that the import stays small however long it runs.
            if (statutesDone % 200 == 199)
                malloc_trim(0);
            // The trim above tests the count before this increment, so it runs at the 200th, 400th
            // and so on; progress is shown at every 500th statute and at the last.
            if (++statutesDone % 500 == 0 || statutesDone == count)
                progressLine(options, std::to_string(statutesDone) + " von " + std::to_string(count) +
                                          " Vorschriften gelesen");
        });

    try {
        // Needs the topics noted so far and the writer's open database, so it stands between the
        // last topic and finish().
        changes.write(writer.database(), statuteLibraryIdentity, summary.edition);
    } catch (const build::SqliteError& e) {
        // Handed to the writer as a problem instead of ending the import here, so that finish() is
        // still reached.
        writer.addProblem({options.output.string(), 0}, e.what());
    }
    summary.added = changes.added;
    summary.changed = changes.changed;
    summary.gone = changes.gone;

    progressLine(options, "Stichwörter, Volltextindex und Prüfung ...");
    build::BuildSummary built;
    Clock::time_point finishing = Clock::now();
    try {
        built = writer.finish();
        summary.finishSeconds = seconds(finishing);
    } catch (const build::BuildError& e) {
        // The problems are copied to the log and the exception passed on; importCommand prints
        // them and returns 1.
        for (const build::Problem& problem : e.problems())
            log << "Fehler: " << problem.format() << "\n";
        throw;
    }
    // These figures are the writer's own totals. Statutes, warnings, definitions and missing
    // images were counted while consuming.
    summary.topics = built.topics;
    summary.images = built.images;
    summary.pdfs = built.pdfs;
    summary.keywords = built.keywords;
    summary.databaseBytes = built.bytes;
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    log << summary.statutes << " Vorschriften (" << summary.skipped << " Einträge übersprungen), " << summary.failed
        << " Vorschriften nicht lesbar, " << summary.topics << " Themen, " << summary.images << " Bilder ("
        << summary.missingImages << " fehlen), " << summary.pdfs << " PDFs, " << summary.keywords << " Stichwörter ("
        << summary.definitions << " Begriffsbestimmungen), " << summary.warnings << " Warnungen\n";
    char timing[200];
    // snprintf cuts the text at the size of the buffer, so unusually long numbers could shorten
    // the line but not overrun it.
    std::snprintf(timing, sizeof timing,
                  "Zeit: %.1f s (Verzeichnis %.1f s, Schreiben %.1f s, Warten auf Text %.1f s, Abschluss %.1f s)\n",
                  summary.seconds, summary.scanSeconds, summary.writeSeconds, summary.waitSeconds, summary.finishSeconds);
    log << timing;
    return summary;
}

}  // namespace normaris::import
