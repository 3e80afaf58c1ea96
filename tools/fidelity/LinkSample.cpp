// Citation links picked at random, each with the words around it and the
// title of its target, to be read by hand.

#include <algorithm>
#include <random>

#include "tools/fidelity/Fidelity.h"
#include "tools/fidelity/LibraryReader.h"
#include "tools/fidelity/Words.h"
#include "tools/import/Importer.h"
#include "tools/import/TextUtil.h"

namespace fs = std::filesystem;

namespace normaris::import {

using namespace fidelity;

namespace {

// The three parts are collapsed separately, so that the brackets stay exactly around the link's
// own text.
std::string excerpt(const std::string& text, std::size_t begin, std::size_t end) {
    auto [from, to] = around(text, begin, end, 90, 70);
    return "\xE2\x80\xA6" + collapseWhitespace(text.substr(from, begin - from)) + " [" +
           collapseWhitespace(text.substr(begin, end - begin)) + "] " + collapseWhitespace(text.substr(end, to - end)) +
           "\xE2\x80\xA6";
}

}  // namespace

std::vector<SampledLink> sampleLinks(const fs::path& library, std::size_t count, unsigned seed) {
    LibraryFile file(library);
    // The fixed order matters: the same seed gives the same sample only if the links arrive in the
    // same sequence.
    build::Statement topics = file.prepare("SELECT i.topic_textID, t.topic, t.length FROM topics AS t "
                                           "JOIN topic_ids AS i ON i.topicID = t.topicID ORDER BY t.topicID");
    build::Statement title = file.prepare("SELECT t.topic_title FROM topics AS t JOIN topic_ids AS i "
                                          "ON i.topicID = t.topicID WHERE i.topic_textID = ?");
    // Reservoir sampling over every citation link, with a generator whose
    // numbers are the same everywhere.
    std::mt19937 random(seed);
    std::vector<SampledLink> sample;
    std::size_t seen = 0;
    while (topics.step()) {
        std::string id = topics.text(0);
        if (id.find('.') == std::string::npos && id.rfind("index-", 0) == 0)
            continue;
        std::string html, reason;
        if (!inflateTopic(topics, 1, html, reason))
            throw ImportError("Das Thema " + id + " ist beschädigt: " + reason);
        LinkedText text = linkedText(html);
        for (const LinkedText::Link& link : text.links) {
            // The first `count` links fill the slots in order. After that, link number seen + 1
            // gets in with a chance of count / (seen + 1): with count 3 and seen 5, the remainder
            // is 0 to 5, and 0, 1 or 2 replaces that slot. The plain remainder is used because the
            // standard's distributions may differ between libraries. With count 0 nothing is kept.
            std::size_t slot = seen < count ? seen : static_cast<std::size_t>(random() % (seen + 1));
            ++seen;
            if (slot >= count)
                continue;
            SampledLink sampled{id, excerpt(text.text, link.begin, link.end), link.target, {}};
            // True only while the sample is still filling; later the slot is an existing one.
            if (slot == sample.size())
                sample.push_back(std::move(sampled));
            else
                sample[slot] = std::move(sampled);
        }
    }
    // Titles are looked up for the chosen links only, after the sampling, which spares a query for
    // each link that is replaced. A target without a topic shows as "(fehlt)".
    for (SampledLink& link : sample) {
        title.reset();
        title.bind(1, link.target);
        link.targetTitle = title.step() ? title.text(0) : "(fehlt)";
    }
    std::sort(sample.begin(), sample.end(), [](const SampledLink& a, const SampledLink& b) { return a.from < b.from; });
    return sample;
}

}  // namespace normaris::import
