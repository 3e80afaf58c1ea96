// The help file reader on the normaris.chm the build made, on damaged
// copies of it, and its two parsers on hand-made input.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "helpviewer/HelpArchive.h"
#include "helpviewer/HelpFile.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;
using normaris::test::TempDir;

namespace {

fs::path builtHelp() { return normaris::test::programDir() / "normaris.chm"; }

// Writes the bytes unchanged, embedded zeros included, because the length comes from the string
// and not from a terminator.
void write(const fs::path& path, const std::string& bytes)
{
    // Truncation matters to the tests that reuse one path for many copies: a shorter copy must not
    // keep the tail of a longer one. Binary mode keeps the platform from translating line ends.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Walks the tree depth first, a parent before its children, and appends without clearing, so the
// caller may already hold pages. Duplicates are kept.
void collectPages(const std::vector<HelpContentsEntry>& entries, std::vector<std::string>& pages)
{
    for (const HelpContentsEntry& entry : entries) {
        // A heading without a page of its own adds nothing, but its children below are still
        // visited.
        if (!entry.local.empty())
            pages.push_back(entry.local);
        collectPages(entry.children, pages);
    }
}

// "a/b/../c.htm" -> "/a/c.htm"
std::string resolve(const std::string& base, const std::string& link)
{
    // Used as a stack of path segments: a name pushes, ".." pops.
    std::vector<std::string> parts;
    // Keeps the directory of the base. With no slash in it, rfind gives npos, npos + 1 wraps to 0,
    // and the directory is empty. "/Normaris_rtf/index.htm" with "../b.htm" becomes
    // "/Normaris_rtf/../b.htm", which ends as "/b.htm".
    std::string path = base.substr(0, base.rfind('/') + 1) + link;
    std::size_t at = 0;
    // For "a/b" of size 3 the segments start at 0 and 2, then at is 4 and the loop ends. When the
    // path ends in a slash, at equals the size once and yields an empty segment, which is dropped.
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(at, slash - at);
        // A ".." above the root is ignored, since popping an empty vector would be undefined.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    // Each segment gets a leading slash, the form in which CHelpFile::read takes its paths. If no
    // segment is left, the result is empty and not "/".
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out;
}

}  // namespace

TEST(HelpFile, BuiltHelpHasItsStartPageTitleAndContents)
{
    // Open gives a null result on failure, so the assertion has to stand before the first use of
    // help.
    auto help = CHelpFile::Open(builtHelp().string());
    ASSERT_TRUE(help) << builtHelp();
    EXPECT_EQ(help->system().defaultTopic, "Normaris_rtf/index.htm");
    EXPECT_EQ(help->system().title, "Normaris Hilfe");
    EXPECT_EQ(help->system().contentsFile, "normaris.hhc");
    // The system record holds the topic without a leading slash; startPage() returns the same
    // topic as an object path with one.
    EXPECT_EQ(help->startPage(), "/Normaris_rtf/index.htm");

    // The pages the program opens: the start page and the full-text search's.
    std::string page;
    ASSERT_TRUE(help->read("/Normaris_rtf/index.htm", page));
    EXPECT_NE(page.find("Willkommen bei Normaris"), std::string::npos);
    ASSERT_TRUE(help->read("/Normaris_rtf/voll.htm", page));
    // The search compares bytes, so the umlauts in the page must be stored in the same encoding as
    // in this source.
    for (const char* topic : {"Alle Wörter (AND)", "Mindestens ein Wort (OR)", "Phrasensuche",
                              "mit den eingegebenen Buchstaben enden", "Expertenmodus (erweiterte Abfragesprache)",
                              "NEAR/n", "rev:", "NOT"})
        EXPECT_NE(page.find(topic), std::string::npos) << topic;
    // Object paths match without regard to case. The bundle test below relies on the same rule
    // when it refuses "/a.htm" beside "/A.HTM".
    EXPECT_TRUE(help->contains("/NORMARIS_RTF/Voll.HTM"));
    EXPECT_FALSE(help->read("/Normaris_rtf/gibtsnicht.htm", page));
    // The page still held voll.htm from the read before, so this shows that a failed read empties
    // its output and leaves no stale text.
    EXPECT_TRUE(page.empty());

    const auto& contents = help->contents();
    ASSERT_GE(contents.size(), 8u);
    EXPECT_EQ(contents[0].name, "Willkommen bei Normaris");
    EXPECT_EQ(contents[0].local, "Normaris_rtf/index.htm");
    const auto search = std::find_if(contents.begin(), contents.end(),
                                     [](const HelpContentsEntry& e) { return e.name == "Suchen"; });
    ASSERT_NE(search, contents.end());
    // "Suchen" is a pure heading: it has no page, and the search page hangs below it as its first
    // child.
    EXPECT_TRUE(search->local.empty());
    ASSERT_FALSE(search->children.empty());
    EXPECT_EQ(search->children[0].local, "Normaris_rtf/voll.htm");
}

// Follows links from the contents until no new page turns up. The vector is the worklist, and a
// page's links are expanded just once, so pages that link to each other cannot keep the loop
// running.
TEST(HelpFile, EveryPageAndLinkOfTheHelpResolves)
{
    auto help = CHelpFile::Open(builtHelp().string());
    ASSERT_TRUE(help);
    std::vector<std::string> pages;
    collectPages(help->contents(), pages);
    ASSERT_FALSE(pages.empty());
    // Finds only lower-case attributes in double quotes; group 1 is the target. The "re" delimiter
    // lets the pattern contain quotes and brackets.
    const std::regex reference(R"re((?:href|src)="([^"]+)")re");
    const std::regex anchor(R"re(id="([^"]+)")re");
    std::set<std::string> seen;
    while (!pages.empty()) {
        const std::string local = pages.back();
        pages.pop_back();
        // Without a '#', find gives npos and substr keeps the whole name. Resolving against "/"
        // adds the leading slash that read() needs.
        const std::string path = resolve("/", local.substr(0, local.find('#')));
        std::string html;
        ASSERT_TRUE(help->read(path, html)) << local;
        // This stands before the check for seen pages on purpose: a page reached again under
        // another anchor is read again, so that this anchor is tested too.
        if (const std::size_t hash = local.find('#'); hash != std::string::npos) {
            EXPECT_NE(html.find("id=\"" + local.substr(hash + 1) + "\""), std::string::npos) << local;
        }
        // The insertion runs first, so images and other files are recorded as well and count
        // towards the total at the end. The size test keeps the subtraction from wrapping on very
        // short paths.
        if (!seen.insert(path).second || path.size() < 4 || path.substr(path.size() - 4) != ".htm")
            continue;
        for (auto it = std::sregex_iterator(html.begin(), html.end(), reference); it != std::sregex_iterator();
             ++it) {
            const std::string link = (*it)[1];
            // Outside addresses and anchors within the same page are not followed. link[0] exists
            // because the pattern wants at least one character.
            if (link.rfind("http", 0) == 0 || link.rfind("mailto:", 0) == 0 || link[0] == '#')
                continue;
            const std::string target = resolve(path, link.substr(0, link.find('#')));
            EXPECT_TRUE(help->contains(target)) << path << " -> " << link;
            // Goes back to the worklist in the form the contents use, without the slash but with
            // the anchor: from "/Normaris_rtf/index.htm" a link "voll.htm#x" is pushed as
            // "Normaris_rtf/voll.htm#x". A missing target is pushed too, and the read above then
            // ends the test.
            pages.push_back(target.substr(1) + (link.find('#') != std::string::npos ? link.substr(link.find('#')) : ""));
        }
    }
    EXPECT_GE(seen.size(), 10u);
}

TEST(HelpFile, MissingOrDamagedFilesAreRefusedOrReadSafely)
{
    TempDir dir;
    EXPECT_FALSE(CHelpFile::Open(dir.file("fehlt.chm")));
    // A directory exists but is no help file, and has to be refused like a missing one.
    EXPECT_FALSE(CHelpFile::Open(dir.path().string()));
    const std::string good = normaris::test::readFile(builtHelp());
    // The patches below write at offsets up to about 0x400 and the cuts start at 0x60, so a
    // smaller file would put them out of range.
    ASSERT_GT(good.size(), 4096u);

    std::vector<std::string> damaged = {"", "ITSF", std::string(4096, 'x'), good.substr(0, 0x57)};
    // Cuts lie 13 bytes apart within the first 1024 bytes, where the headers are, and 997 apart
    // after that, which keeps the number of files moderate.
    for (std::size_t length = 0x60; length < good.size(); length += length < 1024 ? 13 : 997)
        damaged.push_back(good.substr(0, length));
    // Overwrites a little-endian field in a fresh copy, so damages do not add up: 9 in four bytes
    // is stored as 09 00 00 00. The 64-bit value allows shifts up to 56 for the eight-byte fields.
    auto patched = [&](std::size_t offset, std::uint64_t value, int bytes) {
        std::string copy = good;
        for (int i = 0; i < bytes; ++i)
            copy[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        damaged.push_back(copy);
    };
    patched(0x04, 9, 4);                      // unknown version
    patched(0x08, 0xFFFFFFFFu, 4);            // header longer than the file
    patched(0x48, 0xFFFFFFFFFFFFFFF0ull, 8);  // directory far outside
    patched(0x50, 0xFFFFFFFFFFFFFFF0ull, 8);  // directory length overflowing
    patched(0x58, good.size() + 1, 8);        // content behind the end
    for (std::size_t offset = 0x60; offset < std::min<std::size_t>(good.size(), 0x400); offset += 7)
        patched(offset, 0xFF, 1);             // flipped bytes in the directory header and beyond

    int opened = 0;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const std::string path = dir.file("kaputt" + std::to_string(i) + ".chm");
        write(path, damaged[i]);
        auto help = CHelpFile::Open(path);
        // Refusal is a good outcome here. A copy that does open must survive the reads below,
        // whose results are ignored.
        if (!help)
            continue;
        ++opened;
        std::vector<std::string> pages;
        collectPages(help->contents(), pages);
        // Added by hand so that at least one read is tried even when the damaged contents name no
        // page.
        pages.push_back("Normaris_rtf/voll.htm");
        std::string bytes;
        for (const std::string& page : pages)
            help->read("/" + page.substr(0, page.find('#')), bytes);
        (void)help->startPage();
    }
    // The early copies are all refused; some later ones open and read what is left.
    EXPECT_LT(opened, static_cast<int>(damaged.size()));
    // If no copy opened, the reads in the loop would never run and the test would say nothing
    // about them.
    EXPECT_GT(opened, 0);
    std::string tooLong(600, 'a');
    auto help = CHelpFile::Open(builtHelp().string());
    std::string bytes;
    EXPECT_FALSE(help->read("/" + tooLong, bytes));
    // The string is 22 characters of a real page's path, a zero byte and an "x". Taken as a C
    // string it would name the existing page; the whole length has to count.
    EXPECT_FALSE(help->read(std::string("/Normaris_rtf/voll.htm\0x", 24), bytes));
}

TEST(HelpFile, SystemRecordsAreReadWithinTheirBounds)
{
    // Builds one record: code and length as little-endian 16-bit numbers, then the data. "a.hhc"
    // with its zero is 6 bytes, so its length is stored as 06 00.
    auto record = [](int code, const std::string& data) {
        std::string out;
        out += static_cast<char>(code & 0xFF);
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(data.size() & 0xFF);
        out += static_cast<char>(data.size() >> 8);
        return out + data;
    };
    // The explicit length is needed because the literal contains zeros, at which the plain
    // constructor would stop.
    const std::string version("\x03\0\0\0", 4);
    struct Case {
        std::string bytes;
        std::string contents, defaultTopic, title;
    };
    // Code 0 is the contents file, 2 the default topic, 3 the title; an unknown code is skipped by
    // its length, and a final zero is optional. The third case claims 0x7FFF bytes but carries 7:
    // that record is dropped while the title before it stays. The last three end inside a record
    // header, inside the version, or before it.
    const Case cases[] = {
        {version + record(0, std::string("a.hhc\0", 6)) + record(2, std::string("x/start.htm\0", 12)) +
             record(3, std::string("Titel\0", 6)),
         "a.hhc", "x/start.htm", "Titel"},
        {version + record(9, "unbekannt") + record(3, "ohne Null"), "", "", "ohne Null"},
        {version + record(3, "gut") + std::string("\x02\0\xFF\x7F" "zu lang", 11), "", "", "gut"},
        {version + std::string("\x03\0", 2), "", "", ""},
        {std::string("\x03\0", 2), "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const HelpSystemInfo info = parseHelpSystem(c.bytes);
        EXPECT_EQ(info.contentsFile, c.contents);
        EXPECT_EQ(info.defaultTopic, c.defaultTopic);
        EXPECT_EQ(info.title, c.title);
    }
}

TEST(HelpFile, SitemapListsNestAsWritten)
{
    // Mixes what the parser has to accept: tags in either case, values in double, single or no
    // quotes, and lists that belong to the item before them. The site properties, the
    // commented-out item and the item without a name must not become entries.
    const std::string text = R"(<HTML><BODY>
<OBJECT type="text/site properties"><param name="ImageType" value="Folder"></OBJECT>
<UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Erste &amp; beste"><param name="Local" value="a.htm"></OBJECT>
  <LI><object TYPE='text/sitemap'><PARAM NAME='Name' VALUE='Kapitel'></object>
  <UL>
    <LI><OBJECT type=text/sitemap><param name=Name value=Unterseite><param name=Local value=b.htm#teil></OBJECT>
    <!-- <LI><OBJECT type="text/sitemap"><param name="Name" value="Kommentar"></OBJECT> -->
    <LI><OBJECT type="text/sitemap"><param name="Name" value="&#220;ber &#xE4;"><param name="Local" value="c.htm"></OBJECT>
  </UL>
  <LI><OBJECT type="text/sitemap"><param name="Local" value="ohne-name.htm"></OBJECT>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Letzte"><param name="Local" value="d.htm"></OBJECT>
</UL></BODY></HTML>)";
    const auto entries = parseSitemap(text);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "Erste & beste");
    EXPECT_EQ(entries[0].local, "a.htm");
    EXPECT_EQ(entries[1].name, "Kapitel");
    EXPECT_TRUE(entries[1].local.empty());
    ASSERT_EQ(entries[1].children.size(), 2u);
    EXPECT_EQ(entries[1].children[0].name, "Unterseite");
    EXPECT_EQ(entries[1].children[0].local, "b.htm#teil");
    // Decimal 220 and hex E4 are U+00DC and U+00E4, here as UTF-8. The literal is split because
    // the "b" after \x9C would otherwise be read as another hex digit.
    EXPECT_EQ(entries[1].children[1].name, "\xC3\x9C" "ber \xC3\xA4");
    EXPECT_EQ(entries[2].name, "Letzte");

    // Deep, unbalanced and cut-off input stays bounded.
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"x\"></OBJECT>";
    // The last object breaks off inside an attribute value, with neither its quote nor its tag
    // closed.
    deep += "<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"abgeschnitten";
    const auto nested = parseSitemap(deep);
    ASSERT_EQ(nested.size(), 1u);
    std::size_t depth = 0;
    // Follows the last entry of each level down until a level is empty. A thousand nested lists
    // must come out at most 33 levels deep, which also bounds recursive walks such as
    // collectPages.
    for (const auto* level = &nested; !level->empty(); level = &level->back().children)
        ++depth;
    EXPECT_LE(depth, 33u);
    EXPECT_TRUE(parseSitemap("</UL></UL><UL").empty());
    EXPECT_TRUE(parseSitemap("<").empty());
}

namespace {

// Every page the contents name, read back as text.
void expectReadableText(const CHelpFile& help, const std::string& what)
{
    std::vector<std::string> pages;
    collectPages(help.contents(), pages);
    // A file that opens but lists no page counts as a failure: damage has to lead to refusal, not
    // to empty help.
    EXPECT_FALSE(pages.empty()) << what;
    for (const std::string& page : pages) {
        const std::string text = help.pageText(page);
        // Bytes 0 to 8 do not occur in text; tab and line ends pass. The cast is needed where char
        // is signed, or UTF-8 bytes would be negative and fail the check.
        for (char c : text)
            ASSERT_FALSE(static_cast<unsigned char>(c) < 0x09) << what << ": " << page;
    }
}

// Takes the bytes by value, so the good file stays unchanged for the next case. The four bytes
// from offset on must lie inside the string.
std::string withDword(std::string bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

}  // namespace

// chmlib divides by the LZX window size and reset interval and trusts the
// reset table: such files are refused before it sees them, and whatever
// else goes wrong stays in the reader process.
TEST(HelpFile, DamagedArchivesAreRefusedOrReadAsText)
{
    TempDir dir;
    const std::string good = normaris::test::readFile(builtHelp());
    // The fields changed below are found relative to this signature of the LZX control data, so
    // the test does not depend on where the build placed it.
    const std::size_t lzxc = good.find("LZXC");
    ASSERT_NE(lzxc, std::string::npos);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> refused = {
        {"window size 0", withDword(good, lzxc + 0x0C, 0)},
        {"window size 3", withDword(good, lzxc + 0x0C, 3)},
        {"reset interval 0", withDword(good, lzxc + 0x08, 0)},
        {"windows per reset 0", withDword(good, lzxc + 0x10, 0)},
        {"LZX version 7", withDword(good, lzxc + 0x04, 7)},
        {"cut short by a byte", good.substr(0, good.size() - 1)},
        {"cut in half", good.substr(0, good.size() / 2)},
    };
    // Each case is checked twice. Open alone would also fail if the reader process crashed;
    // validArchive shows that the bytes are refused before it is started.
    for (const Case& c : refused) {
        const std::string path = dir.file("kaputt.chm");
        write(path, c.bytes);
        EXPECT_FALSE(help_archive::validArchive(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                                c.bytes.size()))
            << c.what;
        EXPECT_FALSE(CHelpFile::Open(path)) << c.what;
    }

    // One bit flipped anywhere: refused, or pages that are still text.
    int opened = 0;
    int flips = 0;
    // 61 is odd, so the bit number runs through all eight positions: offsets 0, 61, 122 and 183
    // flip bits 0, 5, 2 and 7.
    for (std::size_t offset = 0; offset < good.size(); offset += 61, ++flips) {
        std::string copy = good;
        copy[offset] = static_cast<char>(copy[offset] ^ (1 << (offset % 8)));
        const std::string path = dir.file("kippt.chm");
        write(path, copy);
        if (auto help = CHelpFile::Open(path)) {
            ++opened;
            expectReadableText(*help, "bit at " + std::to_string(offset));
        }
    }
    EXPECT_LT(opened, flips);
}

TEST(HelpFile, ReaderThatCrashesOrHandsBackJunkIsAFailure)
{
    TempDir dir;
    // Writes a shell script and makes it executable, so that it can stand in for the reader
    // program.
    auto script = [&](const std::string& name, const std::string& body) {
        const std::string path = dir.file(name);
        write(path, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    };
    const std::string file = builtHelp().string();
    std::string bundle;
    EXPECT_FALSE(runHelpReader(script("crash", "kill -SEGV $$"), file, bundle));
    // This one writes output but exits with 1: the exit status decides, not whether something was
    // printed.
    EXPECT_FALSE(runHelpReader(script("fails", "printf NHB1; exit 1"), file, bundle));
    EXPECT_FALSE(runHelpReader(dir.file("missing"), file, bundle));
    // The same file with the real reader succeeds, so the failures above come from the readers and
    // not from the file.
    EXPECT_TRUE(runHelpReader(helpReaderProgram(), file, bundle));
    ASSERT_TRUE(CHelpFile::FromBundle(bundle));

    // What the reader writes is checked again.
    auto record = [](const std::string& path, const std::string& bytes) {
        std::string out;
        appendHelpBundleRecord(out, path, bytes);
        return out;
    };
    // The smallest contents that work: one entry, which points to the page built next.
    const std::string contents =
        record("/normaris.hhc", "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Start\">"
                                "<param name=\"Local\" value=\"a.htm\"></OBJECT></UL>");
    const std::string page = record("/a.htm", "<p>Seite</p>");
    EXPECT_TRUE(CHelpFile::FromBundle(helpBundleMagic + contents + page));
    // Apart from the empty string, these are variations of the bundle accepted just above, so each
    // refusal can be put down to its one change. The record "/A.HTM" counts as a second "/a.htm"
    // because paths ignore case.
    const std::string junk[] = {
        "",
        "NHB0" + contents + page,
        helpBundleMagic + contents + page.substr(0, page.size() - 1),  // cut short
        helpBundleMagic + contents + record("/a.htm", std::string("<p>\x01\x02\0", 6)),  // not text
        helpBundleMagic + page,  // no contents
        helpBundleMagic + contents + page + record("/A.HTM", "x"),  // twice
        helpBundleMagic + contents + record("a.htm", "x"),  // not an object path
        helpBundleMagic + contents,  // start page missing
    };
    // The message gives the size because the bytes themselves may hold control characters.
    for (const std::string& bytes : junk)
        EXPECT_FALSE(CHelpFile::FromBundle(bytes)) << bytes.size();
}
