#pragma once

// Two small statutes and a long one for the quick search: overview pages,
// parts, paragraphs, keywords naming the statutes, one print group each.

#include <filesystem>
#include <string>

#include "search/QuickSearch.h"
#include "text/Encoding.h"
#include "tools/build/Fixture.h"

namespace searchtest {

using normaris::build::TopicRecord;

inline TopicRecord statuteTopic(const char* id, const char* title, const std::string& body, const char* parent,
                         const char* group)
{
    TopicRecord topic = normaris::build::fixtureTopic(id, title, "<div id=\"nsb\"><p>" + body + "</p></div>");
    topic.inContents = true;
    topic.parentId = parent;
    topic.level = 1;
    topic.printGroup = group;
    return topic;
}

// Whether the first term of what is typed (UTF-8) has the word or phrase
// `form` among the items that are the word itself.
inline bool hasExact(const char* typed, const char* form)
{
    const search::QuickQuery query = search::parseQuickQuery(ansi(typed));
    for (const std::string& item : query.terms.at(0).exact)
        if (item == std::string("\"") + form + "\"")
            return true;
    return false;
}

// The suggestions for what is typed (UTF-8), as "text=text id|" each.
inline std::string shownSuggestions(search::QuickSearch& engine, const char* typed)
{
    std::string out;
    for (const auto& s : engine.suggest(ansi(typed)))
        out += s.text + "=" + s.textId + "|";
    return out;
}

// A library with its contents page "start", the statutes to go under it.
inline normaris::build::FixtureLibrary contentsOnly(
    normaris::build::FulltextForm form = normaris::build::FulltextForm::Contentless)
{
    using namespace normaris::build;
    FixtureLibrary lib;
    lib.options.fulltextForm = form;
    TopicRecord start = fixtureTopic("start", "Inhalt", "<p>Vorschriften</p>");
    start.inContents = true;
    start.level = 0;
    lib.topics.push_back(start);
    return lib;
}

inline void buildStatutes(const std::filesystem::path& path,
                          normaris::build::FulltextForm form = normaris::build::FulltextForm::Contentless)
{
    using namespace normaris::build;
    FixtureLibrary lib = contentsOnly(form);
    lib.topics.push_back(statuteTopic("abc", "ABC – Gesetz über Anlagen", "Inhalt: Prüfung Frist", "start", "abc"));
    lib.topics.back().keywords = {"ABC"};
    lib.topics.push_back(statuteTopic("abc.p1", "ABC § 1 Anwendungsbereich",
                                      "Dieses Gesetz gilt für Anlagen. Eine Prüfung findet statt.", "abc", "abc"));
    lib.topics.push_back(statuteTopic("abc.p2", "ABC § 2 Wiederkehrende Prüfung",
                                      "Anlagen sind wiederkehrend zu prüfen; die Prüfungen sind aufzuzeichnen. "
                                      "Für die wiederkehrende Prüfung gilt § 1.",
                                      "abc", "abc"));
    lib.topics.push_back(statuteTopic("abc.t2", "ABC Teil 2 - Druckbehälter", "§ 3", "abc", "abc"));
    lib.topics.push_back(statuteTopic("abc.p3", "ABC § 3 Fristen", "Die Frist beträgt zwei Jahre.", "abc.t2", "abc"));
    lib.topics.push_back(statuteTopic("xyz", "XYZ – Verordnung über Straßen", "Inhalt", "start", "xyz"));
    lib.topics.back().keywords = {"XYZ"};
    lib.topics.push_back(statuteTopic("xyz.p1", "XYZ § 1 Straßen",
                                      "Straßen sind zu prüfen. Die Prüfung der Straße erfolgt jährlich.", "xyz",
                                      "xyz"));
    lib.topics.push_back(statuteTopic("xyz.p2", "XYZ § 2 Anlagen an Straßen",
                                      "Eine Prüfung der Anlagen ist nicht vorgeschrieben.", "xyz", "xyz"));
    for (int i = 1; i <= 60; ++i) {
        const std::string n = std::to_string(i);
        lib.topics.push_back(statuteTopic(("lang.p" + n).c_str(), ("LANG § " + n + " Regel").c_str(),
                                          "Eine Meldung ist zu erstatten.", "start", "lang"));
    }
    buildFixtureLibrary(lib, path);
}

}  // namespace searchtest
