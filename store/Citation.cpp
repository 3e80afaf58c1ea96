#include "store/Citation.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "text/Ascii.h"
#include "text/Encoding.h"

using normaris::text::equalsNoCase;
using normaris::text::isAlnum;
using normaris::text::isAlpha;
using normaris::text::isDigit;

namespace {

// Longer texts are no citation; keeps the query pattern small.
constexpr std::size_t maxCitationLength = 200;
constexpr char paragraphSign = '\xA7';  // Windows-1252
constexpr std::string_view paragraphSignUtf8 = "\xC2\xA7";

bool isArticleWord(std::string_view token)
{
    return equalsNoCase(token, "Art") || equalsNoCase(token, "Art.") || equalsNoCase(token, "Artikel");
}

bool isMarker(std::string_view token) { return token == std::string_view(&paragraphSign, 1) || isArticleWord(token); }

// "823", "12a", "3.28a": a digit first, no dot last.
bool isNumber(std::string_view token)
{
    if (token.empty() || !isDigit(token.front()) || token.back() == '.')
        return false;
    for (char c : token)
        if (!isAlnum(c) && c != '.')
            return false;
    return true;
}

bool isQualifierWord(std::string_view token)
{
    for (std::string_view word : {"Abs.", "Absatz", "S.", "Satz", "Nr.", "Nummer"})
        if (equalsNoCase(token, word))
            return true;
    return false;
}

// Index after the subsection qualifiers ("Abs. 1 Satz 2") that start at i.
std::size_t skipQualifiers(const std::vector<std::string>& tokens, std::size_t i)
{
    while (i + 1 < tokens.size() && isQualifierWord(tokens[i]) && isNumber(tokens[i + 1]))
        i += 2;
    return i;
}

std::vector<std::string> tokenize(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string current;
    auto flush = [&] {
        if (!current.empty())
            tokens.push_back(std::move(current));
        current.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\xA0') {
            flush();
        } else if (c == paragraphSign) {
            flush();
            tokens.emplace_back(1, c);
        } else {
            current += c;
        }
    }
    flush();
    return tokens;
}

bool isLetter(char c)
{
    return static_cast<unsigned char>(c) >= 0xC0 || isAlpha(c);
}

// An abbreviation holds a letter (umlauts included; "1. BImSchV" counts)
// and no marker.
std::optional<std::string> abbreviationOf(const std::vector<std::string>& tokens, std::size_t begin, std::size_t end)
{
    std::string abbreviation;
    bool letter = false;
    for (std::size_t i = begin; i < end; ++i) {
        if (isMarker(tokens[i]))
            return std::nullopt;
        if (!abbreviation.empty())
            abbreviation += ' ';
        abbreviation += tokens[i];
        for (char c : tokens[i])
            letter = letter || isLetter(c);
    }
    if (!letter)
        return std::nullopt;
    return abbreviation;
}

Citation::Unit unitOf(std::string_view marker)
{
    return isArticleWord(marker) ? Citation::Unit::Article : Citation::Unit::Paragraph;
}

std::string likeEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out;
}

struct TitleMatch {
    bool matches = false;
    bool exactCase = false;
};

// title (UTF-8) is "<abbreviation> <marker> <number>", alone or followed by
// a blank and the heading.
TitleMatch matchTitle(std::string_view title, const std::string& abbreviation, Citation::Unit unit,
                      const std::string& number)
{
    TitleMatch result;
    if (title.size() <= abbreviation.size() || !equalsNoCase(title.substr(0, abbreviation.size()), abbreviation) ||
        title[abbreviation.size()] != ' ')
        return result;
    std::string_view rest = title.substr(abbreviation.size() + 1);
    const std::size_t markerEnd = rest.find(' ');
    if (markerEnd == std::string_view::npos)
        return result;
    const std::string_view marker = rest.substr(0, markerEnd);
    const bool article = equalsNoCase(marker, "Art") || equalsNoCase(marker, "Art.");
    if (!article && marker != paragraphSignUtf8)
        return result;
    if ((unit == Citation::Unit::Article && !article) || (unit == Citation::Unit::Paragraph && article))
        return result;
    rest = rest.substr(markerEnd + 1);
    const std::size_t numberEnd = rest.find(' ');
    if (!equalsNoCase(rest.substr(0, numberEnd), number))
        return result;
    result.matches = true;
    result.exactCase = title.compare(0, abbreviation.size(), abbreviation) == 0;
    return result;
}

}  // namespace

std::optional<Citation> parseCitation(const std::string& text)
{
    if (text.size() > maxCitationLength)
        return std::nullopt;
    const std::vector<std::string> tokens = tokenize(text);
    const std::size_t n = tokens.size();
    if (n < 2)
        return std::nullopt;

    Citation citation;
    if (isMarker(tokens[0])) {
        // "§ 823 BGB", "Art. 1 GG", "§ 823 Abs. 1 BGB"
        if (!isNumber(tokens[1]))
            return std::nullopt;
        auto abbreviation = abbreviationOf(tokens, skipQualifiers(tokens, 2), n);
        if (!abbreviation)
            return std::nullopt;
        citation.abbreviation = *abbreviation;
        citation.unit = unitOf(tokens[0]);
        citation.number = tokens[1];
        return citation;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if (!isMarker(tokens[k]))
            continue;
        // "BGB § 823", "GG Art. 1"
        if (k + 1 >= n || !isNumber(tokens[k + 1]) || skipQualifiers(tokens, k + 2) != n)
            return std::nullopt;
        auto abbreviation = abbreviationOf(tokens, 0, k);
        if (!abbreviation)
            return std::nullopt;
        citation.abbreviation = *abbreviation;
        citation.unit = unitOf(tokens[k]);
        citation.number = tokens[k + 1];
        return citation;
    }
    // "BGB 823", "AEG 1994 5": the first number that only qualifiers follow.
    for (std::size_t j = 1; j < n; ++j) {
        if (!isNumber(tokens[j]) || skipQualifiers(tokens, j + 1) != n)
            continue;
        auto abbreviation = abbreviationOf(tokens, 0, j);
        if (!abbreviation)
            return std::nullopt;
        citation.abbreviation = *abbreviation;
        citation.unit = Citation::Unit::Either;
        citation.number = tokens[j];
        return citation;
    }
    return std::nullopt;
}

namespace {

// Topics whose titles name this paragraph of the statute abbreviated so
// (UTF-8); those whose abbreviation has the citation's letter case first.
std::vector<std::string> citedTopics(CppSQLite3DB& database, const std::string& abbreviation,
                                     const Citation& citation)
{
    // Titles have no index; the pattern narrows the scan to the statute's
    // headings that hold the number, the exact test is done here.
    CppSQLite3Statement statement = database.prepare(
        "SELECT i.topic_textID, t.topic_title FROM topics AS t JOIN topic_ids AS i ON i.topicID = t.rowid "
        "WHERE t.topic_title LIKE ? ESCAPE '\\'");
    statement.bindText(1, likeEscaped(abbreviation) + " % " + likeEscaped(citation.number) + "%");
    std::vector<std::string> exact;
    std::vector<std::string> other;
    for (CppSQLite3Query row = statement.query(); !row.atEnd(); row.next()) {
        const TitleMatch match = matchTitle(row.textValue(1, ""), abbreviation, citation.unit, citation.number);
        if (match.matches)
            (match.exactCase ? exact : other).emplace_back(row.textValue(0, ""));
    }
    return exact.empty() ? other : exact;
}

// The abbreviation (UTF-8) of the one statute the library files under the
// keyword `name` ("BetrSichV" for "BetrSichV 2015 – Verordnung ..."), or
// nothing when no statute or several are filed so.
std::optional<std::string> abbreviationByKeyword(CppSQLite3DB& database, const std::string& name)
{
    CppSQLite3Statement statement = database.prepare(
        "SELECT t.topic_title FROM keywords AS k JOIN topic_keywords AS tk ON tk.keywordID = k.keywordID "
        "JOIN topics AS t ON t.topicID = tk.topicID WHERE k.keyword = ?");
    statement.bindText(1, name);
    static constexpr std::string_view dash = " \xE2\x80\x93 ";  // a statute's title: "<Abk.> – <Titel>"
    std::optional<std::string> found;
    for (CppSQLite3Query row = statement.query(); !row.atEnd(); row.next()) {
        const std::string_view title = row.textValue(0, "");
        const std::size_t end = title.find(dash);
        if (end == std::string_view::npos || end == 0)
            continue;
        const std::string abbreviation(title.substr(0, end));
        if (found && *found != abbreviation)
            return std::nullopt;
        found = abbreviation;
    }
    return found;
}

}  // namespace

std::string findCitedTopic(ContentDatabase& database, const std::string& text)
{
    return findCitedTopic(database.contentConnection(), text);
}

std::string findCitedTopic(CppSQLite3DB& database, const std::string& text)
{
    const std::optional<Citation> citation = parseCitation(text);
    if (!citation)
        return std::string();
    std::vector<std::string> found = citedTopics(database, utf8(citation->abbreviation), *citation);
    // A statute is often cited by a shorter name than the library's
    // abbreviation ("BetrSichV" for "BetrSichV 2015"); the library's own
    // keywords say which, and only an unambiguous one is followed.
    if (found.empty()) {
        if (const std::optional<std::string> filed = abbreviationByKeyword(database, citation->abbreviation))
            found = citedTopics(database, *filed, *citation);
    }
    return found.size() == 1 ? found.front() : std::string();
}
