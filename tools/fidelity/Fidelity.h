#pragma once

// How faithfully an imported library shows its corpus: for every statute the
// visible text of its topics against the words of its index.md.
//
// The source is read on its own terms, not through the importer: every word
// of the file counts except the Markdown syntax (front matter, heading
// hashes, bullet marks, emphasis stars, escapes, footnote labels), so a word
// the importer drops or a number it changes shows up here. The library side
// is the text a reader sees: text outside tags, the numbers a browser puts
// before the items of a numbered list, images by name; the navigation around
// a topic (path line, contents lists, footnote numbers) is left out.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace normaris::import {

struct FidelityFigures {
    std::size_t sourceWords = 0;
    std::size_t lostWords = 0;       // in the source, not on any page of the statute
    std::size_t addedWords = 0;      // on the pages, not in the source
    std::size_t renumbered = 0;      // list numbers shown that the source does not have there
    std::size_t markup = 0;          // Markdown left visible ("**", "[^", "<BR", "\*")
    std::size_t broken = 0;          // U+FFFD, private-use and control characters, mojibake
    std::size_t extraHeadings = 0;   // headings inside a topic's text that the source has not
    std::size_t missingImages = 0;   // image references shown as a placeholder
    std::size_t lostImages = 0;      // image references neither shown nor named

    void add(const FidelityFigures& other);
};

struct StatuteFidelity {
    std::string folder;  // the statute's folder in the corpus
    std::string id;      // its overview topic; empty when the library lacks it
    FidelityFigures figures;
    // A few examples per kind, for reading: "verloren: ...", "Nummer: ..."
    std::vector<std::string> examples;
};

struct FidelityReport {
    std::size_t statutes = 0;        // in the corpus
    std::size_t missingStatutes = 0; // in the corpus, not in the library
    FidelityFigures total;
    std::vector<StatuteFidelity> perStatute;  // only statutes with a finding
    // Statutes that could not be compared, "file:line: reason"; left out of
    // the figures, so that one bad statute does not end the whole check.
    std::vector<std::string> unreadable;
};

struct FidelityOptions {
    // Only these folders (slugs); empty: all.
    std::vector<std::string> only;
    std::size_t examplesPerKind = 3;
    unsigned threads = 0;
};

// Compares the corpus below `corpus` with the library `library`; throws
// ImportError when either cannot be read.
FidelityReport checkFidelity(const std::filesystem::path& corpus, const std::filesystem::path& library,
                             const FidelityOptions& options = {});

// The pieces, for tests: the words of one index.md, and the visible words of
// one topic's HTML. Images are the words "⟨Bild:NAME⟩".
struct FidelityText {
    std::vector<std::string> words;
    std::vector<std::string> labels;    // list numbers and letters in order ("1.", "a)")
    std::vector<std::string> headings;  // of the source, or inside a topic's text
    std::string literal;                // the text as a reader sees it, for markup and characters
    std::size_t placeholders = 0;       // missing-image placeholders (topic pages only)
};
FidelityText sourceFidelityText(std::string_view markdown);
FidelityText pageFidelityText(std::string_view html);

// Links of the library's text picked at random (the same ones for the same
// seed), each with the words around it and the title of its target, to be
// read by hand: does each one lead where the text points?
struct SampledLink {
    std::string from;      // topic id
    std::string context;   // "… text [link text] text …"
    std::string target;    // topic id
    std::string targetTitle;
};
std::vector<SampledLink> sampleLinks(const std::filesystem::path& library, std::size_t count, unsigned seed);

// Text of a topic's body as a reader sees it, with the citation links marked.
struct LinkedText {
    std::string text;
    struct Link {
        std::size_t begin, end;
        std::string target;
    };
    std::vector<Link> links;
};
LinkedText linkedText(std::string_view html);

// How often each form of citation a reader meets is a link: "§ 11 des
// Sechsten Buches Sozialgesetzbuch", "§ 11 SGB VI", "Rechtsverordnung nach
// § 33", a statute whose abbreviation carries a year cited by its name, the
// common acts cited by name.
struct CitationForm {
    std::string form;
    std::size_t cited = 0;
    std::size_t linked = 0;
    // Citations that name a version ("vom ...", "in der ... Fassung", "a. F."),
    // counted apart: they are links only where that version is in force.
    std::size_t dated = 0;
    std::size_t datedLinked = 0;
    std::vector<std::string> unlinked;  // a few, for reading
};
// And the shape of the contents: annexes outside their statute's annex
// level, titles that more than one topic has, lettered list items ("2a.")
// outside their list.
struct StructureFigures {
    std::size_t annexes = 0;
    std::size_t misplacedAnnexes = 0;
    std::size_t repeatedTitles = 0;       // titles of more than one topic
    std::size_t topicsOfRepeatedTitles = 0;
    std::size_t letteredOutside = 0;
    std::vector<std::string> examples;
};
struct FormReport {
    std::vector<CitationForm> forms;
    StructureFigures structure;
};
FormReport linkFigures(const std::filesystem::path& library, std::size_t examples);

// `normaris-build fidelity`.
int fidelityCommand(int argc, char** argv);

}  // namespace normaris::import
