/*
 * Turns a hand-edited folder into a library by feeding one LibraryWriter with the manifest, the
 * topics and then the resources, images and PDFs. Topic files are parsed twice: the first pass
 * gathers ids, parents and levels, so that the second can derive a level from a parent that sorts
 * later. Mistakes in the sources go to the writer as problems with file and line instead of
 * stopping the run, so one build can report many of them. Real paths serve for reading, separate
 * display strings for the messages. finish() comes last, once the problems of all steps are known.
 */
#include "tools/build/SourceFolder.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "tools/build/FileReading.h"
#include "tools/build/Text.h"

namespace fs = std::filesystem;

namespace normaris::build {

namespace {

// Line (1-based) of the first byte that is not UTF-8, or 0 when all are.
int firstInvalidUtf8Line(const std::string& text) {
    const std::size_t at = firstInvalidUtf8(text);
    if (at == std::string::npos)
        return 0;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Narrows the half-open range [b, e) from both sides; text of blanks only ends with b == e and
// gives an empty string. The casts are needed because isspace is undefined for negative values,
// which UTF-8 bytes are where char is signed.
std::string trim(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

// Splits "a; b;c" at semicolons, dropping empty parts.
std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The test is <= so that an empty value or one ending in a semicolon still gets its last,
    // empty part looked at; substr accepts a start equal to the size. The loop normally leaves
    // through the break behind the last part.
    while (start <= value.size()) {
        std::size_t semi = value.find(';', start);
        std::string part = trim(value.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (!part.empty())
            parts.push_back(part);
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    return parts;
}

// "KEY rest of the line" -> KEY, rest.
std::pair<std::string, std::string> firstWord(const std::string& value) {
    // Expects a trimmed value: with a leading blank the key would come out empty. "dgv
    // Druckgeräteverordnung" gives "dgv" and "Druckgeräteverordnung"; a single word leaves the
    // rest empty.
    std::size_t blank = value.find_first_of(" \t");
    if (blank == std::string::npos)
        return {value, {}};
    return {value.substr(0, blank), trim(value.substr(blank))};
}

bool parseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text has to be consumed, so "12a", "+3" and "1 2" are refused, as are numbers too
    // large for int. A refused text can still have changed value: "12a" leaves 12 in it.
    return ec == std::errc() && ptr == end && !text.empty();
}

// Lines with their numbers; a final line without line feed counts too.
struct Line {
    std::string text;
    int number;
    std::size_t end;  // offset just behind the line's line feed
};

std::vector<Line> splitLines(const std::string& text, std::size_t limit = std::string::npos) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    int number = 1;
    while (pos < text.size() && lines.size() < limit) {
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
        std::string line = text.substr(pos, (nl == std::string::npos ? text.size() : nl) - pos);
        // Drops the carriage return of a Windows line end from the text only; end still counts it,
        // so offsets into the original bytes stay exact. "a\r\nb" gives "a" with end 3 and "b"
        // with end 4.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back({line, number++, end});
        pos = end;
    }
    return lines;
}

// What one topic file's header yields. hasLevel keeps a written level apart from a level that
// still has to be derived from the parent.
struct Header {
    TopicRecord topic;
    bool hasLevel = false;
    int levelLine = 0;
};

// Collects the problems of one topic file.
struct ProblemList {
    // Stands between parseTopic and the writer, so the caller decides what becomes of the
    // problems: the first pass drops them, the second passes them on. Reporting directly would
    // list them twice.
    std::vector<Problem> problems;
    void addProblem(const SourceLocation& where, const std::string& text) { problems.push_back({where, text}); }
};

// Reads the metadata block of a topic file. Returns false when the file
// cannot be used at all.
bool parseTopic(const fs::path& path, const std::string& displayName, ProblemList& writer, Header& header,
                bool withHtml) {
    // False is reserved for files without a usable header: unreadable, not UTF-8, no opening or
    // closing line, no id. Lesser mistakes, such as an unknown entry or a missing title, are added
    // to the list while parsing goes on, so one run shows them together.
    std::string bytes;
    if (const std::string reason = readRegularFile(path, bytes); !reason.empty()) {
        writer.addProblem({displayName, 0}, reason);
        return false;
    }
    // A byte order mark would make the first line differ from "<!--". It goes before offsets are
    // taken, so they all refer to the shortened bytes. compare copes with files of fewer than
    // three bytes.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    if (const int line = firstInvalidUtf8Line(bytes)) {
        writer.addProblem({displayName, line}, "Die Datei ist nicht in UTF-8 gespeichert");
        return false;
    }
    std::size_t offset = 0;
    std::vector<Line> lines;
    {
        // Only the header is split into lines; the fragment stays untouched.
        std::size_t close = bytes.find("\n-->");
        // Only bounds what gets split; the loop below decides which line closes the header. In
        // "<!--\nid: a\n-->\n<h1>" the match is at 10, the search from 11 finds the line feed at
        // 14, and the header ends at 15. If nothing matches, the whole file is split, so an
        // indented "-->" is still found by the loop.
        std::size_t headerEnd = close == std::string::npos ? bytes.size() : bytes.find('\n', close + 1);
        if (headerEnd == std::string::npos)
            headerEnd = bytes.size();
        else
            ++headerEnd;
        lines = splitLines(bytes.substr(0, headerEnd));
    }
    if (lines.empty() || trim(lines[0].text) != "<!--") {
        writer.addProblem({displayName, 1}, "Der Kopf fehlt: die Datei muss mit einer Zeile \"<!--\" beginnen");
        return false;
    }
    TopicRecord& topic = header.topic;
    topic.where.file = displayName;
    // Maps an entry name to the line where it first appeared, for the message about duplicates.
    std::map<std::string, int> seen;
    bool closed = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const Line& line = lines[i];
        std::string text = trim(line.text);
        if (text == "-->") {
            closed = true;
            offset = line.end;
            topic.htmlFirstLine = line.number + 1;
            break;
        }
        if (text.empty() || text[0] == '#')
            continue;
        // Splits at the first colon only, so a value may contain more of them: "title: Teil 1:
        // Allgemeines" keeps "Teil 1: Allgemeines".
        std::size_t colon = text.find(':');
        SourceLocation at{displayName, line.number};
        if (colon == std::string::npos) {
            writer.addProblem(at, "Zeile ohne \"Name: Wert\" im Kopf: " + text);
            continue;
        }
        std::string name = trim(text.substr(0, colon));
        std::string value = trim(text.substr(colon + 1));
        bool repeatable = name == "keywords" || name == "category";
        // emplace leaves an existing entry alone, so it->second is still the first line when a
        // name comes again. For names that may not repeat, the first value wins. Unknown names are
        // recorded too, so their second use is reported as a duplicate.
        auto [it, first] = seen.emplace(name, line.number);
        if (!first && !repeatable) {
            writer.addProblem(at, "\"" + name + "\" steht zweimal im Kopf (zuerst in Zeile " +
                                      std::to_string(it->second) + ")");
            continue;
        }
        if (name == "id") {
            topic.textId = value;
            // The line doubles as the sign that an id entry was seen; the check after the loop
            // relies on it still being 0 otherwise.
            topic.where.line = line.number;
        } else if (name == "title") {
            topic.title = value;
        } else if (name == "parent") {
            topic.parentId = value;
        } else if (name == "level") {
            if (!parseInt(value, topic.level) || topic.level < 0)
                writer.addProblem(at, "Die Ebene muss eine ganze Zahl ab 0 sein: " + value);
            // Set after a refused number too, so the second pass does not derive a level for a
            // topic whose level is already reported as wrong.
            header.hasLevel = true;
            header.levelLine = line.number;
        } else if (name == "order") {
            if (!parseInt(value, topic.levelOrder) || topic.levelOrder < 0)
                writer.addProblem(at, "Die Position muss eine ganze Zahl ab 0 sein: " + value);
        } else if (name == "keywords") {
            for (std::string& keyword : splitList(value))
                topic.keywords.push_back(std::move(keyword));
        } else if (name == "category") {
            auto [key, listTitle] = firstWord(value);
            if (key.empty())
                writer.addProblem(at, "Bei \"category\" fehlt der Schlüssel der Kategorie");
            else
                topic.categories.push_back({key, listTitle});
        } else if (name == "printgroup") {
            topic.printGroup = value;
        } else {
            writer.addProblem(at, "Unbekannter Eintrag im Kopf: \"" + name +
                                      "\" (erlaubt: id, title, parent, level, order, keywords, category, printgroup)");
        }
    }
    if (!closed) {
        writer.addProblem({displayName, 1}, "Der Kopf wird nicht mit einer Zeile \"-->\" geschlossen");
        return false;
    }
    if (topic.where.line == 0) {
        writer.addProblem({displayName, 1}, "Im Kopf fehlt \"id\"");
        return false;
    }
    if (topic.title.empty())
        writer.addProblem({displayName, 1}, "Im Kopf fehlt \"title\"");
    // A level or a parent puts the topic into the contents tree. With neither it stays outside,
    // and no level is derived for it.
    topic.inContents = header.hasLevel || !topic.parentId.empty();
    // The first pass needs the header alone and saves the copy. A file that ends with its header
    // has offset equal to the size, which gives an empty fragment.
    if (withHtml)
        topic.html = bytes.substr(offset);
    return true;
}

// The files of a folder (of its subfolders too when recursive), sorted, as
// paths relative to it; hidden ones are skipped. Whatever is neither a file
// nor a folder is listed all the same, so that reading it says what it is;
// what cannot be listed is reported.
void collectFiles(const fs::path& folder, const fs::path& prefix, bool recursive, LibraryWriter& writer,
                  const std::string& displayFolder, std::vector<fs::path>& files) {
    // The overloads taking an error code keep file system errors from throwing, so an unreadable
    // folder becomes a problem like the others.
    std::error_code ec;
    fs::directory_iterator it(folder / prefix, ec);
    // ec is tested first because a failed open or increment also ends the loop. It survives the
    // loop and is reported below; files found before the failure stay in the list.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        const fs::path rel = prefix / name;
        const std::string display = displayFolder + "/" + rel.string();
        std::error_code kind;
        // is_directory follows links, so a linked folder arrives here as well. The link test in
        // front of the recursion keeps a link to a parent folder from recursing without end.
        if (entry.is_directory(kind)) {
            if (!recursive)
                writer.addProblem({display, 0}, "Unterordner werden hier nicht gelesen");
            else if (entry.is_symlink(kind))
                writer.addProblem({display, 0}, "Verknüpfungen auf Ordner werden nicht verfolgt");
            else
                collectFiles(folder, rel, recursive, writer, displayFolder, files);
            continue;
        }
        files.push_back(rel);
    }
    if (ec)
        writer.addProblem({prefix.empty() ? displayFolder : displayFolder + "/" + prefix.string(), 0},
                          "Der Ordner kann nicht gelesen werden (Fehlercode " + std::to_string(ec.value()) + ")");
}

std::vector<fs::path> filesOf(const fs::path& folder, bool recursive, LibraryWriter& writer,
                              const std::string& displayFolder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing folder counts as an empty one and is no problem, so a library may do without, say,
    // images.
    if (!fs::is_directory(folder, ec))
        return files;
    collectFiles(folder, fs::path(), recursive, writer, displayFolder, files);
    // Directory iteration has no defined order; sorting makes the topic order repeatable.
    // Comparing strings differs from comparing paths: "a-b.html" comes before "a/b.html" because
    // '-' is less than '/', whereas paths compare folder by folder.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
    return files;
}

void readManifest(const fs::path& source, const std::string& displaySource, LibraryWriter& writer) {
    const std::string display = displaySource + "/library.txt";
    std::string bytes;
    if (const std::string reason = readRegularFile(source / "library.txt", bytes); !reason.empty()) {
        // Recognises the missing file by the exact wording of the reason, so this text has to
        // match the one readRegularFile returns. Otherwise the reason is shown as it is.
        writer.addProblem({display, 0}, reason == "Die Datei gibt es nicht" ? "Die Datei fehlt" : reason);
        return;
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    if (const int line = firstInvalidUtf8Line(bytes)) {
        writer.addProblem({display, line}, "Die Datei ist nicht in UTF-8 gespeichert");
        return;
    }
    // 0 means that no version line has been seen; afterwards it holds that line for the duplicate
    // message. Categories may repeat.
    int versionLine = 0;
    for (const Line& line : splitLines(bytes)) {
        std::string text = trim(line.text);
        if (text.empty() || text[0] == '#')
            continue;
        SourceLocation at{display, line.number};
        std::size_t colon = text.find(':');
        if (colon == std::string::npos) {
            writer.addProblem(at, "Zeile ohne \"Name: Wert\": " + text);
            continue;
        }
        std::string name = trim(text.substr(0, colon));
        std::string value = trim(text.substr(colon + 1));
        if (name == "version") {
            if (versionLine) {
                writer.addProblem(at, "\"version\" steht zweimal in der Datei (zuerst in Zeile " +
                                          std::to_string(versionLine) + ")");
                continue;
            }
            versionLine = line.number;
            writer.setDataVersion(value);
        } else if (name == "category") {
            // Peels off two words and leaves the rest as title, blanks included: "dgv g
            // Druckgeräteverordnung" becomes key "dgv", type "g" and title
            // "Druckgeräteverordnung". The type goes to the writer as written.
            auto [key, rest] = firstWord(value);
            auto [type, title] = firstWord(rest);
            if (key.empty() || type.empty() || title.empty()) {
                writer.addProblem(at, "Eine Kategorie braucht Schlüssel, Typ und Titel: category: KEY g|n Titel");
                continue;
            }
            writer.addCategory({key, title, type, at});
        } else {
            writer.addProblem(at, "Unbekannter Eintrag: \"" + name + "\" (erlaubt: version, category)");
        }
    }
    if (!versionLine)
        writer.addProblem({display, 0}, "\"version\" fehlt");
}

}  // namespace

BuildSummary buildFromSourceFolder(const fs::path& source, const fs::path& output, WriterOptions options) {
    std::error_code ec;
    // Thrown directly, as there is no writer yet to collect problems and nothing else could be
    // read.
    if (!fs::is_directory(source, ec))
        throw BuildError({{{source.string(), 0}, "Der Quellordner existiert nicht"}});
    std::string displaySource = source.string();
    // Keeps messages from showing "lib//topics" when the folder was given with a trailing slash.
    // The size test leaves the root folder "/" intact.
    while (displaySource.size() > 1 && displaySource.back() == '/')
        displaySource.pop_back();

    LibraryWriter writer(output, std::move(options));
    readManifest(source, displaySource, writer);

    // First pass: headers only, to derive levels from parents declared later.
    const fs::path topicsFolder = source / "topics";
    std::vector<fs::path> topicFiles = filesOf(topicsFolder, true, writer, displaySource + "/topics");
    std::map<std::string, std::pair<std::string, int>> tree;  // id -> parent, explicit level or -1
    for (const fs::path& rel : topicFiles) {
        if (rel.extension() != ".html")
            continue;
        Header header;
        ProblemList ignored;  // reported by the second pass
        // Unusable files do not enter the tree. If two files share an id, emplace keeps the one
        // that sorts first.
        if (parseTopic(topicsFolder / rel, "", ignored, header, false))
            tree.emplace(header.topic.textId,
                         std::make_pair(header.topic.parentId, header.hasLevel ? header.topic.level : -1));
    }
    auto levelOf = [&](const std::string& id) {
        // Walk up to an explicit level; a missing parent or a cycle ends at 1.
        int steps = 0;
        std::string at = id;
        while (true) {
            auto it = tree.find(at);
            // The parent is not among the topics, so the topmost known ancestor counts as level 1.
            // A topic naming such a parent gets there with steps 1 and level 1, its own child with
            // steps 2 and level 2.
            if (it == tree.end())
                return steps == 0 ? 1 : steps;
            // One level deeper per step: a topic two steps below an ancestor with level 1 gets 3.
            if (it->second.second >= 0)
                return it->second.second + steps;
            // A root without a level counts as 1. A chain without repetition cannot have more
            // steps than the tree has topics, so exceeding that number means a cycle; without this
            // test the walk would not end.
            if (it->second.first.empty() || steps > static_cast<int>(tree.size()))
                return steps + 1;
            at = it->second.first;
            ++steps;
        }
    };

    for (const fs::path& rel : topicFiles) {
        std::string display = displaySource + "/topics/" + rel.string();
        if (rel.extension() != ".html") {
            writer.addProblem({display, 0}, "Im Ordner topics gehören nur .html-Dateien");
            continue;
        }
        Header header;
        ProblemList found;
        bool usable = parseTopic(topicsFolder / rel, display, found, header, true);
        // Passed on before the usable test, since the reasons for skipping a file are among them.
        for (const Problem& p : found.problems)
            writer.addProblem(p.where, p.text);
        if (!usable)
            continue;
        // A written level wins. The tree is complete at this point, so the parent's file may sort
        // before or after this one.
        if (header.topic.inContents && !header.hasLevel)
            header.topic.level = levelOf(header.topic.textId);
        writer.addTopic(header.topic);
    }

    struct Folder {
        const char* name;
        int kind;  // 0 resources, 1 images, 2 pdfs
    };
    for (const Folder& folder : {Folder{"res", 0}, Folder{"images", 1}, Folder{"pdf", 2}}) {
        const fs::path dir = source / folder.name;
        const std::string displayDir = displaySource + "/" + folder.name;
        for (const fs::path& rel : filesOf(dir, false, writer, displayDir)) {
            SourceLocation at{displayDir + "/" + rel.string(), 0};
            std::string bytes;
            if (const std::string reason = readRegularFile(dir / rel, bytes); !reason.empty()) {
                writer.addProblem(at, reason);
                continue;
            }
            std::string name = rel.string();
            if (folder.kind == 0) {
                writer.addResource(name, bytes, at);
            } else if (folder.kind == 1) {
                writer.addImage(name, bytes, at);
            } else if (rel.extension() != ".pdf") {
                // The extension is compared exactly, so ".PDF" is reported as well.
                writer.addProblem(at, "Im Ordner pdf gehören nur .pdf-Dateien");
            } else if (bytes.compare(0, 5, "%PDF-") != 0) {
                writer.addProblem(at, "Die Datei ist kein PDF (sie beginnt nicht mit \"%PDF-\")");
            } else {
                // PDFs are registered without their extension, "merkblatt.pdf" as "merkblatt",
                // while resources and images keep the full file name.
                writer.addPdf(rel.stem().string(), bytes, at);
            }
        }
    }
    return writer.finish();
}

}  // namespace normaris::build
