#pragma once

// Citations in the text of a statute become links:
//   "§ 18", "§ 18a", "§§ 3 bis 5", "Artikel 5", "Anlage 1", "Anhang II"
//     -> the heading of that number in the same statute;
//   "§ 5 ArbSchG", "§ 2 Absatz 3 SGB V", "§ 5 des Arbeitsschutzgesetzes"
//     -> the heading in the statute of that abbreviation or name.
// A citation of another statute that is not known, a number the statute has
// no heading for, or a citation whose statute is in doubt stays plain text.

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "tools/import/Catalogue.h"

namespace normaris::import {

// The headings of an annex that numbers its own paragraphs or articles (a
// collective agreement, a treaty reproduced in an annex): inside it a "§ 5"
// is the annex's own, never the statute's.
struct LocalHeadings {
    std::unordered_map<std::string, std::string> ids;  // key ("p5") -> topic id
    bool paragraphs = false;
    bool articles = false;
};

struct CitationContext {
    const Catalogue* catalogue = nullptr;
    int statute = -1;         // the statute whose text this is
    std::string_view selfId;  // the topic being written; never linked to itself
    // An enabling formula ("Auf Grund des § 3 ... verordnet"): a paragraph
    // it does not name the statute of belongs to the enabling act, not to
    // this statute, so it stays unlinked.
    bool enabling = false;
    const LocalHeadings* local = nullptr;
    // The text begins a table's cell, whose column head may name the statute.
    bool cellStart = false;
    // The statute a list's lead-in names for its items ("1. aus dem
    // Strafgesetzbuch:"): an index, noLeadIn, or leadInElsewhere for one the
    // library lacks.
    int listStatute = -1;
    // An ordinance's "Rechtsverordnung nach § 6" names a paragraph that
    // empowers one: its own, where one of its paragraphs does (these keys),
    // else that of the act its enabling formula names (-1: none, or several).
    bool ordinance = false;
    const std::unordered_set<std::string>* empowering = nullptr;
    int enablingAct = -1;
};

constexpr int noLeadIn = -1;
constexpr int leadInElsewhere = -2;

// What a list's lead-in ("aus dem Strafgesetzbuch:") says of its items' statute.
int leadInStatute(std::string_view leadIn, const CitationContext& context);

// The one other statute an enabling formula ("Auf Grund des § 3 des
// Produktsicherheitsgesetzes verordnet ...") names, or -1.
int enablingActOf(std::string_view formula, const CitationContext& context);

// How a link to a topic is written; `single` is true for a citation of one
// paragraph or article, which the page shows as a popup preview.
std::string topicLink(const std::string& id, std::string_view text, bool single);

// Appends `text` as HTML (escaped), with its citations linked.
void writeCitations(std::string_view text, const CitationContext& context, std::string& out);

}  // namespace normaris::import
