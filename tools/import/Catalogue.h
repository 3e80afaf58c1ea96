#pragma once

// What the importer knows about the whole corpus before it writes the first
// topic: every statute's id, abbreviation and names, and the ids of all
// headings, so that a citation can be linked to a statute that comes later.
// Small beside the corpus: a few strings per statute and one id per heading.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/import/StatuteFile.h"

namespace normaris::import {

struct StatuteInfo {
    std::filesystem::path file;  // its index.md
    std::string folder;          // the slug folder's name
    char letter = 'a';           // first-letter folder, a to z
    std::string id;              // overview topic id
    std::string abbreviation;
    std::string title;
    std::string kind;            // "Verordnungen", "Gesetze", ...
    std::string gazette;         // "BGBl I 2015"; empty when the Fundstelle names none
    std::string page;            // "49"
    std::string revision;        // gazette entry of the new version: "BGBl I 2008:162"
    std::string enacted;         // Ausfertigungsdatum, "2015-02-03"; empty when unknown
};

// A statute cited by name with its gazette entry in some text:
// "Arbeitsschutzgesetzes vom 7. August 1996 (BGBl. I S. 1246)".
struct CitedName {
    std::string name;     // "Arbeitsschutzgesetzes"
    std::string gazette;  // "BGBl I"
    int year = 0;
    std::string page;     // "1246"
};

// Such citations in a statute's text.
std::vector<CitedName> citedNames(std::string_view text);

class Catalogue {
public:
    std::vector<StatuteInfo> statutes;

    // Registers a statute with the ids of its sections and their keys ("p18",
    // empty for none); returns its index.
    int add(StatuteInfo info, const std::vector<std::string>& sectionIds, const std::vector<std::string>& keys);
    // Call once after the last add(): builds the abbreviation and name tables.
    void finish();

    // Id of a heading of a statute by its key ("p18"); empty when it has
    // none, or more than one (the "§ 7" of each Artikel of an Einführungs-
    // gesetz): which one a citation means is not known.
    std::string topicFor(int statute, std::string_view key) const;

    // An amending act ("Gesetz zur Änderung des ..."): what it cites of
    // other statutes is their text as it was then.
    bool amends(int statute) const;

    // A statute that replaced an older one of the same name ("BPersVG 2021",
    // "AO 1977"): a text older than it may cite the old one's numbers.
    bool replacedAnOlder(int statute) const;

    // -1 when unknown or ambiguous.
    int byAbbreviation(std::string_view abbreviation) const;
    int byName(const std::string& normalized) const;
    std::size_t longestName() const { return m_longestName; }

    // Names learnt from citations; the gazette entry tells which statute
    // they name. Call before finish().
    void addCitations(std::vector<CitedName> citations);

    std::size_t topicCount() const { return m_topics; }

private:
    // The stages of finish().
    void addAbbreviations();
    void addTitleNames();
    void addSocialCodeBooks();
    void learnCitedNames();

    void addName(const std::string& name, int statute);
    void addAbbreviation(const std::string& abbreviation, int statute,
                         std::unordered_map<std::string, int>& table);

    std::unordered_map<std::string, std::string> m_headings;  // "<statute>:<key>" -> id
    std::size_t m_topics = 0;
    std::vector<CitedName> m_citations;
    std::unordered_map<std::string, int> m_abbreviations;
    std::unordered_map<std::string, int> m_names;
    std::size_t m_longestName = 0;
};

// A name as the tables compare it: lower case, each word without its case
// ending, so "des Bürgerlichen Gesetzbuchs" meets "Bürgerliches Gesetzbuch".
std::string normalizedName(std::string_view name);

// The kind of norm a title names ("Verordnungen", "Gesetze", ...).
std::string kindOfNorm(std::string_view title);

// "BGBl I: 2015, 49" -> gazette "BGBl I 2015", page "49".
void parseFundstelle(std::string_view fundstelle, std::string& gazette, std::string& page);

// "Bek. v. 25.2.2008 I 162;" (Neugefasst durch) -> "BGBl I 2008:162"; empty if not of that form.
std::string revisionEntry(std::string_view neugefasst);

}  // namespace normaris::import
