#pragma once

// The shape of a library's contents, counted topic by topic beside the
// figures by form of citation.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fidelity/Fidelity.h"

namespace normaris::import::fidelity {

// A topic below a statute's overview, with its place in the contents.
struct Topic {
    std::string id, title, parent, parentTitle;
    std::string statute;  // the overview's id
    std::string_view key() const { return std::string_view(id).substr(statute.size() + 1); }
};

// An annex stands under its statute, an "Anlagen" group or another annex.
void checkAnnex(const Topic& topic, const std::string& statuteTitle, std::size_t examples,
                StructureFigures& structure);
// "<p>2a. ...": a lettered item outside its list.
void countLetteredOutside(const std::string& html, const Topic& topic, std::size_t examples,
                          StructureFigures& structure);
// `byTitle`: title -> the parents of its topics.
void countRepeatedTitles(const std::map<std::string, std::vector<std::string>>& byTitle, std::size_t examples,
                         StructureFigures& structure);

}  // namespace normaris::import::fidelity
