/*
 * Supplies the benchmarks with a library file and the list of its topic ids. Both are worked out
 * at the first call and kept for the rest of the process; asking for the ids settles the path
 * first. A library that has to be made is filled with random German text from a fixed seed, so
 * that runs can be compared.
 */
#include "bench/BenchLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "tests/support/Sql.h"
#include "tools/build/LibraryWriter.h"

namespace bench {
namespace {

constexpr int topicCount = 4000;

const char* const words[] = {
    "die", "der", "das", "und", "oder", "nicht", "nach", "gemäß", "Absatz", "Satz", "Nummer", "Behörde",
    "Betreiber", "Anlage", "Druckgerät", "Prüfung", "wiederkehrende", "Sachverständige", "zuständige",
    "Genehmigung", "Anforderungen", "Sicherheit", "überwachungsbedürftige", "Verordnung", "Gesetz",
    "Bestimmungen", "Vorschriften", "Inbetriebnahme", "Änderung", "Frist", "Monaten", "schriftlich",
    "unverzüglich", "mitzuteilen", "festgelegten", "Voraussetzungen", "erfüllt", "sind", "werden", "ist",
    "hat", "einer", "eines", "den", "dem", "im", "für", "auf", "mit", "von", "bei", "Stand", "Technik",
    "Beschäftigte", "Gefährdungsbeurteilung", "Maßnahmen", "Arbeitsmittel", "Dampfkessel", "Druckbehälter",
    "Rohrleitungen", "Füllanlagen", "Explosionsgefährdung", "Zulassung", "Überwachungsstelle",
};

std::string paragraph(std::mt19937& rng, int words_)
{
    std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
    std::string text;
    for (int i = 0; i < words_; ++i) {
        if (i)
            text += ' ';
        text += words[pick(rng)];
    }
    return text + '.';
}

std::string topicHtml(std::mt19937& rng, int index)
{
    // Sizes spread from about 1 to 40 KB, most around 8 KB, like statute sections.
    std::lognormal_distribution<double> size(std::log(8000.0), 0.8);
    // The distribution has no upper bound, so extreme draws are cut: 100 becomes 800, 90000
    // becomes 40000.
    const std::size_t target = std::clamp<std::size_t>(static_cast<std::size_t>(size(rng)), 800, 40000);
    std::uniform_int_distribution<int> length(20, 90);
    std::uniform_int_distribution<int> other(0, topicCount - 1);
    std::string html = "<h2 class=\"para\">&sect; " + std::to_string(index + 1) + " " + paragraph(rng, 4) +
                       "</h2>\n";
    // The target is a lower limit: a paragraph begun just below it is still finished. The heading
    // alone stays under 800 bytes, so each topic gets at least one paragraph.
    for (int n = 1; html.size() < target; ++n) {
        html += "<p class=\"abs\">(" + std::to_string(n) + ") " + paragraph(rng, length(rng));
        // Paragraphs 3, 6, 9 and so on carry a link. Its target is drawn from 0 to topicCount - 1,
        // the numbers build() gives its ids, so the linked topic exists.
        if (n % 3 == 0)
            html += " Siehe <a href=\"normaris://topic/p" + std::to_string(other(rng)) + "\">&sect; " +
                    std::to_string(n) + "</a>.";
        html += "</p>\n";
    }
    return html;
}

void build(const std::filesystem::path& output)
{
    std::fprintf(stderr, "Baue die Benchmark-Bibliothek %s ...\n", output.c_str());
    normaris::build::WriterOptions options;
    options.requireStartTopic = false;
    options.progress = nullptr;
    normaris::build::LibraryWriter writer(output, options);
    writer.setDataVersion("Benchmark");
    for (const char* name : {"normaris.css", "common.css", "nsa.css", "common.js", "ehlpdhtm.js"})
        writer.addResource(name, "/* */");
    // One generator serves all topics in turn, so an extra draw anywhere changes the text of
    // everything after it.
    std::mt19937 rng(20260101);
    for (int i = 0; i < topicCount; ++i) {
        normaris::build::TopicRecord topic;
        topic.textId = "p" + std::to_string(i);
        topic.title = "§ " + std::to_string(i + 1) + " " + paragraph(rng, 3);
        topic.html = topicHtml(rng, i);
        // Forty neighbouring topics share a group: p0 to p39 are in g0, p40 starts g1, and 4000
        // topics make 100 groups.
        topic.printGroup = "g" + std::to_string(i / 40);
        writer.addTopic(topic);
    }
    writer.finish();
}

}  // namespace

const std::string& libraryPath()
{
    static const std::string path = [] {
        if (const char* given = std::getenv("NORMARIS_BENCH_LIBRARY"); given && *given)
            return std::string(given);
        const std::filesystem::path cached =
            std::filesystem::path(NORMARIS_BENCH_CACHE_DIR) / "bench-library-2.dat";
        // A file already there is used as it is, so a changed generator shows only once the file
        // is removed or its name changed.
        if (!std::filesystem::exists(cached)) {
            std::filesystem::create_directories(cached.parent_path());
            build(cached);
        }
        return cached.string();
    }();
    return path;
}

const std::vector<std::string>& topicIds()
{
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> result =
            normaris::test::Sql(libraryPath(), normaris::test::Sql::Mode::ReadOnly)
                .column("SELECT topic_textID FROM topic_ids ORDER BY topicID");
        if (result.empty())
            throw std::runtime_error("no topics in " + libraryPath());
        // The query's ORDER BY gives the shuffle a fixed starting order; with the fixed seed, runs
        // then visit the topics alike.
        std::shuffle(result.begin(), result.end(), std::mt19937(7));
        return result;
    }();
    return ids;
}

}  // namespace bench
