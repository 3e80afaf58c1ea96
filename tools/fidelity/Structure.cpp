// The shape of the contents: annexes outside their statute's annex level,
// lettered list items outside their list, titles of more than one topic.

#include "tools/fidelity/Structure.h"

#include "store/StatuteTitle.h"
#include "text/Ascii.h"
#include "tools/import/TextUtil.h"

namespace normaris::import::fidelity {

namespace {

// The title of a topic without its statute's abbreviation in front.
std::string_view ownTitle(const std::string& title, const std::string& statuteTitle) {
    // "BetrSichV 2015 – Verordnung ...": the abbreviation is before the dash.
    std::size_t dash = statuteTitle.find(statuteTitleDash);
    // Without a dash the abbreviation stays empty, and the topic's title is only trimmed.
    std::string_view abbreviation =
        dash == std::string::npos ? std::string_view() : std::string_view(statuteTitle).substr(0, dash);
    std::string_view own = title;
    // For a statute titled "BetrSichV 2015 – ..." a topic "BetrSichV 2015 Anhang 1" becomes
    // "Anhang 1", so that the caller can test how the topic's own title begins.
    if (!abbreviation.empty() && startsWith(own, abbreviation))
        own.remove_prefix(abbreviation.size());
    return trim(own);
}

bool annexKey(std::string_view key) {
    if (!startsWith(key, "anl") && !startsWith(key, "anh"))
        return false;
    // What follows the three letters decides: nothing, a digit, "_", one of I, V and X, or a
    // capital in a rest of at most two characters. "anl", "anl1", "anhIV" and "anlB2" pass;
    // "anlage" does not, as its next letter is a small one.
    key.remove_prefix(3);
    return key.empty() || isDigit(key[0]) || key[0] == 'I' || key[0] == 'V' || key[0] == 'X' || key[0] == '_' ||
           (key.size() <= 2 && key[0] >= 'A' && key[0] <= 'Z');
}

}  // namespace

void checkAnnex(const Topic& topic, const std::string& statuteTitle, std::size_t examples,
                StructureFigures& structure) {
    if (!annexKey(topic.key()))
        return;
    ++structure.annexes;
    const std::string& parent = topic.parent;
    std::size_t parentDot = parent.find('.');
    // A parent id without a dot has no key, so the topic hangs directly on its statute. Otherwise
    // the part behind the dot is tested like the topic's own key, which lets an annex stand under
    // an annex.
    bool placed = parentDot == std::string::npos || annexKey(std::string_view(parent).substr(parentDot + 1));
    if (!placed) {
        // The parent's title is looked at only when its key did not settle the matter.
        std::string_view own = ownTitle(topic.parentTitle, statuteTitle);
        placed = startsWith(own, "Anlagen") || startsWith(own, "Anhänge");
    }
    if (!placed) {
        ++structure.misplacedAnnexes;
        // The limit holds for the examples alone; the count above goes on.
        if (structure.examples.size() < examples)
            structure.examples.push_back("Anlage unter " + parent + ": " + topic.id + " " + topic.title);
    }
}

void countLetteredOutside(const std::string& html, const Topic& topic, std::size_t examples,
                          StructureFigures& structure) {
    for (std::size_t at = html.find("<p>"); at != std::string::npos; at = html.find("<p>", at + 3)) {
        std::size_t p = at + 3, digits = p;
        while (p < html.size() && isDigit(html[p]))
            ++p;
        // Digits, one small letter, a dot and a blank: "2a. " counts, "2. " and "2ab. " do not.
        if (p > digits && p + 2 < html.size() && text::isLower(html[p]) && html[p + 1] == '.' && html[p + 2] == ' ') {
            ++structure.letteredOutside;
            // The start comes to `digits`, so the example shows six bytes from the first digit on:
            // "12a. T" for "12a. Text".
            if (structure.examples.size() < examples)
                structure.examples.push_back("Nummer außerhalb ihrer Liste: " + topic.id + " " +
                                             html.substr(p - (p - digits), 6));
        }
    }
}

void countRepeatedTitles(const std::map<std::string, std::vector<std::string>>& byTitle, std::size_t examples,
                         StructureFigures& structure) {
    for (const auto& [title, parents] : byTitle) {
        if (parents.size() < 2)
            continue;
        ++structure.repeatedTitles;
        // Every topic of the title is added, the first one too: a title with three parents raises
        // the two figures by 1 and 3.
        structure.topicsOfRepeatedTitles += parents.size();
        // The list of examples is the one the other checks append to. The doubled limit leaves
        // room for titles even when those checks have used up theirs.
        if (structure.examples.size() < examples * 2)
            structure.examples.push_back("Titel " + std::to_string(parents.size()) + "-mal: " + title);
    }
}

}  // namespace normaris::import::fidelity
