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
};

class Catalogue {
public:
    std::vector<StatuteInfo> statutes;

    // Registers a statute with the ids of its sections; returns its index.
    int add(StatuteInfo info, const std::vector<std::string>& sectionIds);
    // Call once after the last add(): builds the abbreviation and name tables.
    void finish();

    bool hasTopic(const std::string& id) const { return m_ids.count(id) != 0; }
    // Id of a heading of a statute by its key ("p18"); empty when it has none.
    std::string topicFor(int statute, std::string_view key) const;

    // -1 when unknown or ambiguous.
    int byAbbreviation(std::string_view abbreviation) const;
    int byName(const std::string& normalized) const;
    std::size_t longestName() const { return m_longestName; }

    // Teaches a name of a statute learnt elsewhere (a citation "... vom ...
    // (BGBl. I S. 1246)" that matches its Fundstelle).
    void addName(const std::string& name, int statute);

    std::size_t topicCount() const { return m_ids.size(); }

private:
    void addAbbreviation(const std::string& abbreviation, int statute,
                         std::unordered_map<std::string, int>& table);

    std::unordered_set<std::string> m_ids;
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

}  // namespace normaris::import
