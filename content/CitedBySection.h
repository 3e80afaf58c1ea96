#pragma once

#include <string>
#include <vector>

#include "store/ContentDatabase.h"

// "Verweise auf diese Vorschrift": the topics that link to a topic, below
// its text on the topic page. The list comes from the library's table
// cited_by (written by the statute importer), already grouped and ordered.

struct CitedByEntry {
    std::string textId;   // UTF-8
    int ordinal = 1;      // which of the citing page's links to the cited topic
    int places = 1;       // how many of them cite it
    std::string title;    // UTF-8
    std::string excerpt;  // UTF-8; the link's text between \x01 and \x02
};

struct CitedByGroup {
    std::string title;  // the citing statute
    std::vector<CitedByEntry> entries;
};

// Reads a stored list; lines that do not parse are left out.
std::vector<CitedByGroup> parseCitedBy(const std::string& stored);

// The list of a topic (Windows-1252 text id); empty for a library without
// the table. Lets the store's exceptions pass.
std::vector<CitedByGroup> loadCitedBy(ContentDatabase& db, const std::string& topicTextId);

// Entries shown before the rest is folded away behind "alle N anzeigen".
inline constexpr std::size_t citedByShown = 10;

// Appends the section for the list (nothing when it is empty).
void WriteCitedBySection(const std::vector<CitedByGroup>& groups, const std::string& topicTextId, ByteSink& out);

// The section of a topic page. Never throws: a page whose list cannot be
// read is shown without it.
void WriteCitedBySection(ContentDatabase& db, const std::string& topicTextId, ByteSink& out);
