#pragma once

// Citations in the text of a statute become links:
//   "§ 18", "§ 18a", "§§ 3 bis 5", "Artikel 5", "Anlage 1", "Anhang II"
//     -> the heading of that number in the same statute;
//   "§ 5 ArbSchG", "§ 2 Absatz 3 SGB V", "§ 5 des Arbeitsschutzgesetzes"
//     -> the heading in the statute of that abbreviation or name.
// A citation of another statute that is not known, or a number the statute
// has no heading for, stays plain text.

#include <string>
#include <string_view>

#include "tools/import/Catalogue.h"

namespace normaris::import {

struct CitationContext {
    const Catalogue* catalogue = nullptr;
    int statute = -1;         // the statute whose text this is
    std::string_view selfId;  // the topic being written; never linked to itself
};

// How a link to a topic is written; `single` is true for a citation of one
// paragraph or article, which the page shows as a popup preview.
std::string topicLink(const std::string& id, std::string_view text, bool single);

// Appends `text` as HTML (escaped), with its citations linked.
void writeCitations(std::string_view text, const CitationContext& context, std::string& out);

}  // namespace normaris::import
