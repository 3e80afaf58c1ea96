/*
 * Supplies the tests with a complete small source folder held in memory, plus the means to put it
 * on disk and look into the library built from it. baseSource() returns a map of relative paths to
 * bytes, which a test may alter before writeFiles() puts it under a root folder. The page
 * fragments and the GIF are kept apart from that map, so a test can also use them on their own.
 * Links in the fragments name topics, the image and the PDF of the same map, so changing a key or
 * an id there leaves a link without its target.
 */
#pragma once

// A small source folder written by the tests, and helpers to read a built
// library back.

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/Sql.h"
#include "tests/support/TestEnv.h"

namespace toolsfixture {

using Files = std::map<std::string, std::string>;  // relative path -> bytes

// Creates missing folders and replaces files of the same name, but does not clear the root: a file
// from an earlier call that is absent from the map stays there.
inline void writeFiles(const std::filesystem::path& root, const Files& files)
{
    for (const auto& [rel, bytes] : files) {
        const std::filesystem::path path = root / rel;
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps the bytes exact, which matters for the GIF and for the \r\n line ends
        // in paragraphFragment.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

using normaris::test::readFile;

// 1 x 1 GIF.
inline std::string tinyGif()
{
    static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                        0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00,
                                        0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                                        0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    // The length is passed because the 43 bytes contain zeros; without it the string would end at
    // the first one, after seven bytes.
    return std::string(reinterpret_cast<const char*>(gif), sizeof gif);
}

// One link of each form: relative topic id, full address, ?popup, image, pdf prefix, execute
// prefix and a bare anchor.
inline const char* startFragment =
    "<h1>Inhalt</h1>\n"
    "<p><a href=\"dgv\">Druckger\xC3\xA4teverordnung</a></p>\n"
    "<p><a href=\"normaris://topic/dgv-p1\">\xC2\xA7 1</a> und <a href=\"begriff?popup\">Begriff</a></p>\n"
    "<p><img src=\"normaris://images/logo.gif\"> <a href=\"pdfMerkblatt\">PDF</a>"
    " <a href=\"executenormrate\">Rechner</a> <a href=\"#oben\">oben</a></p>";

// Words are broken by tags and entities: "Druckgeräte" spans a <b>, and "Straßen" is spelled with
// &szlig;. The literal is split after \x9C because the b that follows would be read as another hex
// digit.
inline const char* paragraphFragment =
    "<h2>\xC2\xA7 1 Geltungsbereich</h2>\r\n"
    "<p>\xC3\x9C" "ber <b>Druck</b>ger\xC3\xA4te&nbsp;und Stra&szlig;en des Betreibers&#x27; "
    "Anlagen.</p>\r\n<script>var versteckt = 1;</script>";

// A library with every kind of source item.
inline Files baseSource()
{
    Files f;
    f["library.txt"] =
        "# Testbibliothek\n"
        "version: Test 2026/1 \xC3\xA4\n"
        "category: dgv g Druckger\xC3\xA4te\n"
        "category: bgbl n BGBl. I 2026\n";
    f["topics/010-start.html"] = std::string("<!--\nid: start\ntitle: Inhalt\nlevel: 0\n-->\n") + startFragment;
    // One category line gives only the id, the other adds a text of its own after the id.
    f["topics/020-dgv.html"] =
        "<!--\n"
        "id: dgv\n"
        "title: Druckger\xC3\xA4teverordnung\n"
        "parent: start\n"
        "keywords: Druckger\xC3\xA4t; Betreiber\n"
        "category: dgv\n"
        "category: bgbl DGV (BGBl. I 2026 S. 1)\n"
        "printgroup: dgv\n"
        "-->\n"
        "<h1>Druckger\xC3\xA4teverordnung</h1>";
    f["topics/030-dgv-p1.html"] = std::string(
        "<!--\n"
        "id: dgv-p1\n"
        "title: \xC2\xA7 1 Geltungsbereich\n"
        "parent: dgv\n"
        "keywords: Betreiber\n"
        "keywords: Stra\xC3\x9F" "e\n"
        "printgroup: dgv\n"
        "-->\n") + paragraphFragment;
    f["topics/040-dgv-p2.html"] =
        "<!--\nid: dgv-p2\ntitle: \xC2\xA7 2 Begriffe des Betreibers'\nparent: dgv\nprintgroup: dgv\n-->\n"
        "<p>Siehe <a href=\"dgv-p1\">\xC2\xA7 1</a>.</p>";
    f["topics/050-begriff.html"] =
        "<!--\nid: begriff\ntitle: Begriff\n-->\n<p>Ein Begriff.</p>";
    // An apostrophe in the id and no page body after the header.
    f["topics/060-alone.html"] =
        "<!--\nid: d'Art\ntitle: Einzeln\nparent: start\nprintgroup: allein\n-->\n";
    f["res/normaris.css"] = "body { font-family: serif; }\n";
    f["res/common.css"] = "a { color: blue; }\n";
    f["res/nsa.css"] = "p { margin: 0; }\n";
    f["res/common.js"] = "function resize() {}\nfunction resetResize() {}\n";
    f["res/ehlpdhtm.js"] = "function hideAll() {}\n";
    f["images/logo.gif"] = tinyGif();
    f["pdf/Merkblatt.pdf"] = "%PDF-1.4\n%%EOF\n";
    return f;
}

// Reads and edits of a built library.
using Sql = normaris::test::Sql;

}  // namespace toolsfixture
