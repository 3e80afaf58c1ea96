#pragma once

// The topics of one statute: its overview (title, abbreviation, dates,
// gazette entry, PDFs, a linked table of contents) and one topic per
// heading, with their places in the contents tree, keywords, categories and
// the statute's print group; and the images and PDFs they use.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tools/build/LibraryWriter.h"
#include "tools/import/Catalogue.h"
#include "tools/import/StatuteFile.h"

namespace normaris::import {

struct ConvertedStatute {
    std::vector<build::TopicRecord> topics;
    std::vector<std::pair<std::string, std::string>> images;  // image id, bytes
    std::vector<std::pair<std::string, std::string>> pdfs;    // name, bytes
    std::vector<build::Problem> warnings;
    std::vector<build::Problem> errors;
    std::size_t markdownBytes = 0;
    std::size_t missingImages = 0;
    std::size_t definitions = 0;  // terms the statute defines, made keywords
};

// Navigation levels: the contents page 0, the letters 1, the statutes 2;
// the headings of each statute get levels of their own, so that Previous
// and Next stay inside the statute.
inline constexpr int contentsLevel = 0;
inline constexpr int letterLevel = 1;
inline constexpr int statuteLevel = 2;
int sectionLevel(int statute, int depth);

// Category keys of a statute ("g:Verordnungen", "n:BGBl I 2015").
std::string kindCategoryKey(const StatuteInfo& info);
std::string gazetteCategoryKey(const StatuteInfo& info);

// Converts the statute `statute` of the catalogue, whose index.md holds `text`.
ConvertedStatute convertStatute(const Catalogue& catalogue, int statute, std::string_view text);
// An ordinance's paragraphs that empower further ordinances (their keys:
// "p6"), and the text of its enabling formula (the "Eingangsformel", else
// the text before the first heading), from which the act it rests on is read.
std::unordered_set<std::string> empoweringParagraphs(const StatuteFile& file);
std::string_view enablingFormula(const StatuteFile& file);
// The source line of the part convertStatute works on in this thread, so that
// a statute it cannot convert is reported with a line.
int convertingLine();

// "2015-02-03" -> "3. Februar 2015"; other texts unchanged.
std::string germanDate(std::string_view isoDate);

}  // namespace normaris::import
