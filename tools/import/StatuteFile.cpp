#include "tools/import/StatuteFile.h"

#include <map>
#include <set>

#include "tools/import/Markdown.h"
#include "tools/import/TextUtil.h"

namespace normaris::import {

// Compares the term exactly and returns the first match, or null. The pointer leads into
// `metadata`, so it holds only until that vector changes.
const MetadataEntry* StatuteFile::find(std::string_view term) const {
    for (const MetadataEntry& entry : metadata)
        if (entry.term == term)
            return &entry;
    return nullptr;
}

namespace {

// The four ranges are the ASCII punctuation characters, which are the ones a backslash can escape
// in Markdown.
bool isAsciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// "## Titel ##" -> level 2, "Titel"; false for other lines.
bool headingLine(std::string_view line, int& level, std::string_view& text) {
    std::size_t i = 0;
    while (i < 3 && i < line.size() && line[i] == ' ')
        ++i;
    std::size_t hashes = 0;
    while (i + hashes < line.size() && line[i + hashes] == '#')
        ++hashes;
    if (hashes == 0 || hashes > 6)
        return false;
    std::size_t after = i + hashes;
    // "#5" is text: the hashes need a blank or the end of the line after them. A line of hashes
    // alone is a heading with empty text, which the merge in parseStatuteFile deals with.
    if (after < line.size() && line[after] != ' ' && line[after] != '\t')
        return false;
    std::string_view rest = trim(line.substr(after));
    // An optional closing sequence of #s after a blank.
    std::size_t end = rest.size();
    while (end > 0 && rest[end - 1] == '#')
        --end;
    // "C#" keeps its hash because no space stands before it, while a rest of nothing but hashes
    // becomes empty.
    if (end < rest.size() && (end == 0 || rest[end - 1] == ' '))
        rest = trim(rest.substr(0, end));
    level = static_cast<int>(hashes);
    text = rest;
    return true;
}

// "[^a]: [^b]: text" -> labels a and b, first line "text".
bool footnoteStart(std::string_view line, std::vector<std::string>& labels, std::string_view& first) {
    if (!startsWith(line, "[^"))
        return false;
    labels.clear();
    std::string_view rest = line;
    while (startsWith(rest, "[^")) {
        std::size_t close = rest.find("]:");
        if (close == std::string_view::npos)
            break;
        std::string_view label = rest.substr(2, close - 2);
        // A bracket or blank in the label means that the "]:" found belongs to something later in
        // the line, as in "[^1] siehe [x]: y". That line is text, not the start of a note.
        if (label.empty() || label.find_first_of("] \t[") != std::string_view::npos)
            break;
        labels.emplace_back(label);
        rest = trim(rest.substr(close + 2));
    }
    first = rest;
    return !labels.empty();
}

bool indented(std::string_view line) { return startsWith(line, "    ") || startsWith(line, "\t"); }

// Takes off one level of indentation only, so deeper indentation inside a footnote survives for
// the Markdown step.
std::string_view dedent(std::string_view line) {
    if (startsWith(line, "\t"))
        return line.substr(1);
    if (startsWith(line, "    "))
        return line.substr(4);
    return line;
}

// Removes the quotes around a front matter value. In single quotes a doubled quote stands for one
// ('a''b' gives a'b); in double quotes a backslash is dropped and the character after it is taken
// literally. The size check keeps a lone quote character from counting as both the opening and the
// closing one.
std::string unquote(std::string_view value) {
    value = trim(value);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        std::string out;
        std::string_view inner = value.substr(1, value.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            out += inner[i];
            if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'')
                ++i;
        }
        return out;
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string out;
        std::string_view inner = value.substr(1, value.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size())
                ++i;
            out += inner[i];
        }
        return out;
    }
    return std::string(value);
}

// Drops a trailing " (ABK)" from the title heading.
std::string withoutAbbreviation(std::string_view heading, std::string_view abbreviation) {
    std::string text = plainInline(heading);
    std::string suffix = "(" + std::string(abbreviation) + ")";
    if (!abbreviation.empty() && endsWith(text, suffix))
        text = std::string(trim(std::string_view(text).substr(0, text.size() - suffix.size())));
    return text;
}

// A heading with what follows it, before merging and nesting. `blankBody` is kept apart from the
// body text because that text holds newlines even when all lines are blank, and stays empty when
// bodies are not wanted.
struct RawSection {
    Section section;
    bool blankBody = true;
};

bool isAnnex(const Designation& d) { return startsWith(d.key, "anl") || startsWith(d.key, "anh"); }

// "Art 247", "Artikel II": an article, which may hold paragraphs of its own.
bool isArticle(const Designation& d) {
    return d.key.size() > 1 && d.key[0] == 'a' && (isDigit(d.key[1]) || d.key[1] == 'I' || d.key[1] == 'V' || d.key[1] == 'X');
}

// "Anlagen", "Anhänge zu diesem Gesetz": a heading that gathers the annexes.
bool annexGroup(const Section& section) {
    if (!section.designation.key.empty())
        return false;
    for (std::string_view word : {"Anlagen", "Anhänge", "Anlagenverzeichnis"})
        if (startsWith(section.title, word))
            return true;
    return false;
}

struct KeyParts {
    std::string kind;  // "p", "ab"
    int number = -1;   // -1 when the key has no digits
    bool suffix = false;  // "5a"
};

KeyParts keyParts(std::string_view key) {
    KeyParts parts;
    // The prefixes parseDesignation gives, longest first: "abviii" is
    // Abschnitt VIII.
    for (std::string_view kind : {"anl", "anh", "uab", "uti", "ab", "uk", "ti", "t", "k", "b", "g", "p", "a"})
        if (startsWith(key, kind)) {
            parts.kind = std::string(kind);
            break;
        }
    std::string_view rest = key.substr(parts.kind.size());
    std::size_t i = 0;
    int number = 0;
    while (i < rest.size() && isDigit(rest[i]) && i < 6)
        number = number * 10 + (rest[i++] - '0');
    if (i == 0) {
        // Roman numerals, in either case.
        int previous = 0;
        number = 0;
        std::size_t end = 0;
        auto value = [](char c) {
            switch (c | 0x20) {
            case 'i': return 1;
            case 'v': return 5;
            case 'x': return 10;
            case 'l': return 50;
            case 'c': return 100;
            default: return 0;
            }
        };
        while (end < rest.size() && value(rest[end]) > 0)
            ++end;
        for (std::size_t k = end; k-- > 0;) {
            int v = value(rest[k]);
            number += v < previous ? -v : v;
            previous = std::max(previous, v);
        }
        i = end;
    }
    if (i > 0 && number > 0)
        parts.number = number;
    parts.suffix = i < rest.size();
    return parts;
}

// After an annex, does this heading carry on the main text ("§ 15" after a
// main text up to "§ 14", "§ 14a") rather than number the annex's own text
// ("§ 26" of an agreement reproduced in it)?
bool continuesMainText(std::string_view key, const std::map<std::string, int>& mainNumbers) {
    KeyParts parts = keyParts(key);
    // The closing formula ends the main text; a table of contents after an
    // annex heading is the annex's.
    if (parts.kind.empty())
        return key != "inh";
    if (parts.number < 0)
        return true;
    auto it = mainNumbers.find(parts.kind);
    if (it == mainNumbers.end())
        return parts.number > 1;
    return parts.number == it->second + 1 || (parts.number == it->second && parts.suffix);
}

// Nesting by heading level, with the converter's way of writing annexes
// straightened out: an annex stands beside the divisions of the main text,
// not inside the last of them, and headings inside an annex that start its
// own numbering again ("## Abschnitt 1" after "### Anhang 2") belong to it.
void nestSections(std::vector<RawSection>& raw, std::vector<Section>& sections) {
    struct Open {
        int index;
        int level;  // effective level
    };
    std::vector<Open> stack;
    std::set<std::string> mainKeys;
    std::map<std::string, int> mainNumbers;  // highest number of each kind of key in the main text
    std::set<std::string> annexKinds;        // kinds of key the open annex numbers itself
    int annexLevel = 0;  // effective level of the open annex; 0: none
    int annexRawLevel = 0;
    int scopeBase = 0;   // raw level of the first heading inside the annex
    sections.reserve(raw.size());
    for (RawSection& entry : raw) {
        Section& section = entry.section;
        const Designation& d = section.designation;
        int level = section.level;
        if (isAnnex(d)) {
            if (annexLevel > 0) {
                while (!stack.empty() && stack.back().level >= annexLevel)
                    stack.pop_back();
                level = annexLevel;
            } else {
                // Whatever level the source gives it, an annex stands beside
                // the main text, or in a group of annexes.
                while (!stack.empty() && !annexGroup(sections[static_cast<std::size_t>(stack.back().index)]))
                    stack.pop_back();
                level = stack.empty() ? 2 : stack.back().level + 1;
            }
            annexLevel = level;
            annexRawLevel = section.level;
            scopeBase = 0;
            annexKinds.clear();
        } else if (annexLevel > 0) {
            // A kind of number the annex already uses is the annex's own.
            bool fresh = !d.key.empty() && mainKeys.count(d.key) == 0 && continuesMainText(d.key, mainNumbers) &&
                         annexKinds.count(keyParts(d.key).kind) == 0;
            if (fresh && section.level <= annexRawLevel) {
                // The main text goes on after the annex.
                while (!stack.empty() && stack.back().level >= annexLevel)
                    stack.pop_back();
                annexLevel = 0;
            } else {
                if (!d.key.empty())
                    annexKinds.insert(keyParts(d.key).kind);
                if (scopeBase == 0 || section.level < scopeBase)
                    scopeBase = section.level;
                level = annexLevel + 1 + (section.level - scopeBase);
            }
        }
        if (annexLevel == 0 && !d.key.empty()) {
            mainKeys.insert(d.key);
            KeyParts parts = keyParts(d.key);
            if (parts.number >= 0) {
                int& highest = mainNumbers[parts.kind];
                highest = std::max(highest, parts.number);
            }
        }
        while (!stack.empty() && stack.back().level > level)
            stack.pop_back();
        // "#### Art 247" and "#### § 16" on one level: the paragraph is the
        // article's.
        if (!stack.empty() && stack.back().level == level &&
            (startsWith(d.key, "p") || startsWith(section.title, "\xC2\xA7")) &&
            isArticle(sections[static_cast<std::size_t>(stack.back().index)].designation))
            ++level;
        while (!stack.empty() && stack.back().level >= level)
            stack.pop_back();
        section.parent = stack.empty() ? -1 : stack.back().index;
        section.depth = static_cast<int>(stack.size()) + 1;
        stack.push_back({static_cast<int>(sections.size()), level});
        sections.push_back(std::move(section));
    }
}

}  // namespace

// Climbs the parent indexes, beginning with the section itself, and returns the nearest annex or
// -1. It ends because nestSections gives a section only parents that come before it.
int annexOf(const StatuteFile& file, int section) {
    for (int s = section; s >= 0 && static_cast<std::size_t>(s) < file.sections.size();
         s = file.sections[static_cast<std::size_t>(s)].parent)
        if (isAnnex(file.sections[static_cast<std::size_t>(s)].designation))
            return s;
    return -1;
}

// Kinds of key that count only within their annex. The prefixes "anl", "anh" and "ab" also begin
// with "a" and have to be excluded by name.
bool annexLocalKind(const std::string& key) {
    return (startsWith(key, "p") || startsWith(key, "a")) && !startsWith(key, "anl") && !startsWith(key, "anh") &&
           !startsWith(key, "ab");
}

// One key per section in the same order, so the result can be indexed like `sections`. Keys local
// to an annex become empty strings rather than being left out, which would shift the rest.
std::vector<std::string> citableKeys(const StatuteFile& file) {
    std::vector<std::string> keys;
    keys.reserve(file.sections.size());
    for (std::size_t i = 0; i < file.sections.size(); ++i) {
        const std::string& key = file.sections[i].designation.key;
        keys.push_back(annexLocalKind(key) && annexOf(file, static_cast<int>(i)) >= 0 ? std::string() : key);
    }
    return keys;
}

std::string plainInline(std::string_view markdown) {
    std::string out;
    out.reserve(markdown.size());
    for (std::size_t i = 0; i < markdown.size(); ++i) {
        char c = markdown[i];
        if (c == '\\' && i + 1 < markdown.size() && isAsciiPunctuation(markdown[i + 1])) {
            out += markdown[++i];
            continue;
        }
        if (c == '[' && i + 1 < markdown.size() && markdown[i + 1] == '^') {
            std::size_t close = markdown.find(']', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        if (const std::size_t length = c == '<' ? breakTagLength(markdown, i) : 0) {
            out += ' ';
            i += length - 1;
            continue;
        }
        if (c == '*')
            continue;
        if (c == '_') {
            bool wordBefore = i > 0 && !isBlank(markdown[i - 1]) && markdown[i - 1] != '_';
            bool wordAfter = i + 1 < markdown.size() && !isBlank(markdown[i + 1]) && markdown[i + 1] != '_';
            if (!(wordBefore && wordAfter))
                continue;
        }
        out += c;
    }
    return collapseWhitespace(out);
}

// A heading of nothing but the placeholder becomes "Text", so that it isn't empty and merged into
// the section before it. Headings without the placeholder come back unchanged.
std::string withoutPlaceholder(std::string_view heading) {
    std::string_view text = trim(heading);
    if (!startsWith(text, "(XXXX)"))
        return std::string(heading);
    text = trim(text.substr(6));
    return text.empty() ? std::string("Text") : std::string(text);
}

namespace {

using Lines = std::vector<std::string_view>;

// The front matter and the title lines that may stand before it; `i` is
// left after its closing "---".
void readFrontMatter(const Lines& lines, std::size_t& i, StatuteFile& file) {
    const std::size_t n = lines.size();
    std::string before;
    while (i < n && trim(lines[i]) != "---") {
        if (!isBlankLine(lines[i])) {
            if (!before.empty())
                before += ' ';
            before += trim(lines[i]);
        }
        ++i;
    }
    if (i == n)
        throw StatuteFormatError(1, "Der Vorspann (zwischen zwei Zeilen \"---\") fehlt");
    const std::size_t opening = i++;

    std::map<std::string, std::string, std::less<>> fields;
    std::string lastKey;
    while (i < n && trim(lines[i]) != "---") {
        std::string_view line = lines[i++];
        if (isBlankLine(line))
            continue;
        if ((line[0] == ' ' || line[0] == '\t') && !lastKey.empty()) {
            fields[lastKey] += ' ';
            fields[lastKey] += trim(line);
            continue;
        }
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            throw StatuteFormatError(static_cast<int>(i), "Unverständliche Zeile im Vorspann: " + std::string(line));
        lastKey = std::string(trim(line.substr(0, colon)));
        fields[lastKey] = std::string(trim(line.substr(colon + 1)));
    }
    if (i == n)
        throw StatuteFormatError(static_cast<int>(opening + 1), "Der Vorspann wird nicht mit \"---\" abgeschlossen");
    ++i;

    auto field = [&](const char* key) {
        auto it = fields.find(key);
        return it == fields.end() ? std::string() : collapseWhitespace(unquote(it->second));
    };
    file.slug = field("slug");
    file.abbreviation = field("jurabk");
    std::string title = field("Title");
    file.title = collapseWhitespace(before + " " + title);
}

// The "# Title (ABK)" line, which names the statute when the front matter
// does not.
void readTitleLine(const Lines& lines, std::size_t& i, StatuteFile& file) {
    const std::size_t n = lines.size();
    while (i < n && isBlankLine(lines[i]))
        ++i;
    int level = 0;
    std::string_view headingText;
    if (i < n && headingLine(lines[i], level, headingText) && level == 1) {
        if (file.title.empty())
            file.title = withoutAbbreviation(headingText, file.abbreviation);
        ++i;
    }
    if (file.title.empty())
        file.title = file.abbreviation;
}

// Metadata: a definition list of "Term" lines followed by ":   value".
void readMetadata(const Lines& lines, std::size_t& i, StatuteFile& file) {
    const std::size_t n = lines.size();
    int level = 0;
    std::string_view headingText;
    while (true) {
        std::size_t j = i;
        while (j < n && isBlankLine(lines[j]))
            ++j;
        if (j + 1 >= n || headingLine(lines[j], level, headingText) || lines[j][0] == ':' ||
            lines[j][0] == ' ' || !startsWith(lines[j + 1], ":") ||
            (lines[j + 1].size() > 1 && lines[j + 1][1] != ' ' && lines[j + 1][1] != '\t'))
            break;
        MetadataEntry entry;
        entry.term = std::string(trim(lines[j]));
        std::size_t k = j + 1;
        while (k < n && startsWith(lines[k], ":")) {
            if (!entry.value.empty())
                entry.value += "; ";
            entry.value += trim(lines[k].substr(1));
            ++k;
            while (k < n && !isBlankLine(lines[k]) && indented(lines[k])) {
                entry.value += ' ';
                entry.value += trim(lines[k]);
                ++k;
            }
        }
        file.metadata.push_back(std::move(entry));
        i = k;
    }
}

// A heading at `i`, with the lines it wraps onto; `i` is left after them.
RawSection readHeading(const Lines& lines, std::size_t& i, int level, std::string_view headingText) {
    const std::size_t n = lines.size();
    RawSection next;
    next.section.level = level < 2 ? 2 : level;
    next.section.heading = std::string(headingText);
    next.section.line = static_cast<int>(i + 1);
    ++i;
    std::vector<std::string> labels;
    std::string_view firstLine;
    // A long heading wraps onto the lines below it.
    while (i < n && !isBlankLine(lines[i]) && !headingLine(lines[i], level, headingText) &&
           !footnoteStart(lines[i], labels, firstLine)) {
        // A backslash at the end is pandoc's line break.
        if (endsWith(next.section.heading, "\\") && !endsWith(next.section.heading, "\\\\"))
            next.section.heading.pop_back();
        next.section.heading += ' ';
        next.section.heading += trim(lines[i]);
        ++i;
    }
    next.section.title = plainInline(next.section.heading);
    next.section.bodyLine = static_cast<int>(i + 1);
    return next;
}

// A footnote at `i` ("[^a]: text" and its indented lines), kept with
// `bodies`; `i` is left after it.
void readFootnote(const Lines& lines, std::size_t& i, const std::vector<std::string>& labels,
                  std::string_view firstLine, int section, bool bodies, StatuteFile& file) {
    const std::size_t n = lines.size();
    Footnote note;
    note.line = static_cast<int>(i + 1);
    note.section = section;
    std::string noteText(firstLine);
    std::size_t k = i + 1;
    std::size_t last = i;
    while (k < n) {
        if (isBlankLine(lines[k])) {
            ++k;
            continue;
        }
        if (!indented(lines[k]))
            break;
        if (bodies) {
            for (std::size_t b = last + 1; b < k; ++b)
                noteText += '\n';
            noteText += '\n';
            noteText += dedent(lines[k]);
        }
        last = k++;
    }
    if (bodies) {
        // "[^a]: [^b]: text": the text is b's; the source has none for a.
        for (const std::string& label : labels) {
            note.label = label;
            note.text = &label == &labels.back() ? noteText : std::string();
            file.footnotes.push_back(note);
        }
    }
    i = last + 1;
}

// The rest: text before the first heading, then the headings with their
// text, and the footnotes.
std::vector<RawSection> readSections(const Lines& lines, std::size_t i, bool bodies, StatuteFile& file) {
    const std::size_t n = lines.size();
    std::vector<RawSection> raw;
    std::string preamble;
    bool preambleBlank = true;
    file.preambleLine = static_cast<int>(i + 1);
    std::vector<std::string> labels;
    std::string_view firstLine;
    int level = 0;
    std::string_view headingText;
    while (i < n) {
        std::string_view line = lines[i];
        if (headingLine(line, level, headingText)) {
            raw.push_back(readHeading(lines, i, level, headingText));
            continue;
        }
        if (footnoteStart(line, labels, firstLine)) {
            readFootnote(lines, i, labels, firstLine, static_cast<int>(raw.size()) - 1, bodies, file);
            continue;
        }
        bool blank = isBlankLine(line);
        if (raw.empty()) {
            if (!blank)
                preambleBlank = false;
            if (bodies) {
                preamble.append(line);
                preamble += '\n';
            }
        } else {
            if (!blank)
                raw.back().blankBody = false;
            if (bodies) {
                raw.back().section.body.append(line);
                raw.back().section.body += '\n';
            }
        }
        ++i;
    }
    if (!preambleBlank)
        file.preamble = std::move(preamble);
    return raw;
}

// Headings without text carry on the section before them; a bare
// "Abschnitt 1" followed by its title as a heading of the same level
// becomes one section. The footnotes follow their sections.
std::vector<RawSection> mergeSections(std::vector<RawSection>& raw, StatuteFile& file) {
    std::vector<RawSection> merged;
    std::vector<int> newIndex(raw.size(), -1);
    for (std::size_t r = 0; r < raw.size(); ++r) {
        RawSection& current = raw[r];
        // Parsed before the placeholder goes, so that ids stay as they were.
        current.section.designation = parseDesignation(current.section.title);
        if (startsWith(current.section.title, "(XXXX)")) {
            current.section.heading = withoutPlaceholder(current.section.heading);
            current.section.title = withoutPlaceholder(current.section.title);
            if (current.section.designation.key.empty())
                current.section.designation.rest = current.section.title;
        }
        if (current.section.title.empty()) {
            if (merged.empty()) {
                if (!current.blankBody) {
                    file.preamble += current.section.body;
                }
            } else {
                merged.back().section.body += current.section.body;
                if (!current.blankBody)
                    merged.back().blankBody = false;
            }
            newIndex[r] = merged.empty() ? -1 : static_cast<int>(merged.size()) - 1;
            continue;
        }
        if (!merged.empty()) {
            RawSection& previous = merged.back();
            Designation next = current.section.designation;
            if (previous.blankBody && previous.section.designation.structural &&
                previous.section.level == current.section.level && next.key.empty()) {
                previous.section.heading += " - " + current.section.heading;
                previous.section.title += " - " + current.section.title;
                previous.section.designation.rest = current.section.title;
                previous.section.designation.structural = false;
                previous.section.body = std::move(current.section.body);
                previous.section.bodyLine = current.section.bodyLine;
                previous.blankBody = current.blankBody;
                newIndex[r] = static_cast<int>(merged.size()) - 1;
                continue;
            }
        }
        newIndex[r] = static_cast<int>(merged.size());
        merged.push_back(std::move(current));
    }
    for (Footnote& note : file.footnotes)
        if (note.section >= 0)
            note.section = newIndex[static_cast<std::size_t>(note.section)];
    return merged;
}

}  // namespace

StatuteFile parseStatuteFile(std::string_view text, bool bodies) {
    const Lines lines = splitLines(text);
    StatuteFile file;
    std::size_t i = 0;
    readFrontMatter(lines, i, file);
    readTitleLine(lines, i, file);
    readMetadata(lines, i, file);
    std::vector<RawSection> raw = readSections(lines, i, bodies, file);
    std::vector<RawSection> merged = mergeSections(raw, file);
    nestSections(merged, file.sections);
    return file;
}

}  // namespace normaris::import
