#pragma once

// How the statute library titles its topics (UTF-8). The importer writes
// these titles and the citation lookup reads them back, so both take the
// form from here.

#include <string>
#include <string_view>

#include "text/Ascii.h"

// Between a statute's abbreviation and its title: "BGB – Bürgerliches Gesetzbuch".
inline constexpr std::string_view statuteTitleDash = " \xE2\x80\x93 ";

// The title of a statute's overview topic; a statute without an
// abbreviation is titled by its title alone.
inline std::string statuteTopicTitle(const std::string& abbreviation, const std::string& title)
{
    if (abbreviation.empty())
        return title;
    std::string out = abbreviation;
    out += statuteTitleDash;
    out += title;
    return out;
}

// The title of one of its headings: "BGB § 823 Schadensersatzpflicht",
// "GG Art 1 ...", the heading as the statute names it after the abbreviation
// and a blank.
inline std::string sectionTopicTitle(const std::string& abbreviation, const std::string& heading)
{
    return abbreviation.empty() ? heading : abbreviation + " " + heading;
}

// The word before a heading's number in such a title, "<abbreviation>
// <mark> <number> ...": the paragraph sign, or "Art" or "Art." for an
// article, in any case. No abbreviation holds one, so the first mark ends it.
inline constexpr std::string_view titleParagraphSign = "\xC2\xA7";

constexpr bool isTitleArticleMark(std::string_view word)
{
    return normaris::text::equalsNoCase(word, "Art") || normaris::text::equalsNoCase(word, "Art.");
}

constexpr bool isTitleMark(std::string_view word) { return word == titleParagraphSign || isTitleArticleMark(word); }
