#pragma once

// Small content databases for tests, described in code:
//
//   using namespace normaris::build;
//   FixtureLibrary lib;
//   lib.topics.push_back(fixtureTopic("start", "Inhalt", "<p><a href=\"a1\">A</a></p>"));
//   lib.topics.push_back(fixtureTopic("a1", "Über A", "<p>Text</p>"));
//   lib.topics.back().keywords = {"Druckgerät"};
//   buildFixtureLibrary(lib, dir.file("normaris.dat"));
//
// Link with the CMake target normaris_build. Throws BuildError (see
// LibraryWriter.h) when the description is refused.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/build/LibraryWriter.h"

namespace normaris::build {

struct FixtureLibrary {
    std::string dataVersion = "Testbibliothek";
    std::vector<CategoryRecord> categories;  // added first, in order
    std::vector<TopicRecord> topics;         // topicID 1, 2, ... in this order
    std::vector<std::pair<std::string, std::string>> images;     // id, bytes
    std::vector<std::pair<std::string, std::string>> resources;  // id, bytes
    std::vector<std::pair<std::string, std::string>> pdfs;       // name, bytes
    // Adds small normaris.css, common.css, nsa.css, common.js and ehlpdhtm.js
    // (with resize, resetResize and hideAll) unless resources of those names
    // are given.
    bool standardResources = true;
    // Fixtures need no start topic unless asked; links are checked. The
    // full-text table takes the writer's default form; tests of both forms
    // set options.fulltextForm, e.g. over fulltextForms below.
    WriterOptions options = [] {
        WriterOptions o;
        o.requireStartTopic = false;
        o.progress = nullptr;
        return o;
    }();
};

// Both forms of the full-text table, for tests that run on each, and a name
// for each (for test names).
inline constexpr FulltextForm fulltextForms[] = {FulltextForm::Contentless, FulltextForm::Fts3};
inline const char* fulltextFormName(FulltextForm form) { return form == FulltextForm::Fts3 ? "Fts3" : "Contentless"; }

// A topic outside the contents tree, in no print group.
TopicRecord fixtureTopic(const std::string& textId, const std::string& title, const std::string& html);

BuildSummary buildFixtureLibrary(const FixtureLibrary& library, const std::filesystem::path& output);

// Rewrites a library's topics as libraries were written before the titles
// had an index of their own: topicID the table's INTEGER PRIMARY KEY, no
// index. Throws SqliteError.
void useEarlierTopicsLayout(const std::filesystem::path& library);

}  // namespace normaris::build
