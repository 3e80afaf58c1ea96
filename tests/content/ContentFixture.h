#pragma once

// The small library the content tests read, built once per test program
// through the builder's fixture code.

#include <memory>
#include <stdexcept>
#include <string>

#include "store/ContentDatabase.h"
#include "tests/support/Sql.h"
#include "tests/support/TestEnv.h"
#include "tools/build/Fixture.h"

namespace contentfixture {

// 40000 bytes, for draining the page buffer in steps.
inline std::string bigResource()
{
    std::string bytes;
    for (int i = 0; bytes.size() < 40000; ++i)
        bytes += static_cast<char>('a' + i % 26);
    bytes.resize(40000);
    return bytes;
}

// An 1 x 1 PNG.
inline std::string tinyPng()
{
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4,
        0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
        0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
        0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

inline void exec(const std::string& path, const char* sql) { normaris::test::Sql(path).exec(sql); }

// Topics, in topicID order:
//   1 zeta   "Zeta"            print group "vo"
//   2 alpha  "Alpha <&> %s"    print group "vo"
//   3 gamma  "" (empty title)  print group "other"
//   4 lonely "Allein"          in no print group
//   5 pic    "Bild"            shows pic.png; print group "other"
//   6 Übung  "Übung"           umlaut in the id
//   7 d'Art  "Apostroph"
// gamma is also added to "vo" afterwards (the builder gives a topic one
// group), so it is a member of two groups.
inline void buildLibrary(const std::string& path,
                         normaris::build::FulltextForm form = normaris::build::FulltextForm::Contentless)
{
    using namespace normaris::build;
    FixtureLibrary lib;
    lib.options.fulltextForm = form;
    lib.topics.push_back(fixtureTopic("zeta", "Zeta", "<p>Zeta-Text</p>"));
    lib.topics.back().printGroup = "vo";
    lib.topics.push_back(fixtureTopic("alpha", "Alpha <&> %s", "<h1>Alpha</h1>\n<p>\xC3\xBC</p>"));
    lib.topics.back().printGroup = "vo";
    lib.topics.push_back(fixtureTopic("gamma", "", "<p>Gamma</p>"));
    lib.topics.back().printGroup = "other";
    lib.topics.push_back(fixtureTopic("lonely", "Allein", "<p>Allein</p>"));
    lib.topics.push_back(fixtureTopic("pic", "Bild", "<p><img id=\"pic\" src=\"normaris://images/pic.png\"></p>"));
    lib.topics.back().printGroup = "other";
    lib.topics.push_back(fixtureTopic("\xC3\x9C" "bung", "\xC3\x9C" "bung", "<p>Umlaut</p>"));
    lib.topics.push_back(fixtureTopic("d'Art", "Apostroph", "<p>Apostroph</p>"));
    lib.images.push_back({"pic.png", tinyPng()});
    lib.resources.push_back({"big.bin", bigResource()});
    buildFixtureLibrary(lib, path);
    exec(path,
         "INSERT INTO printgroup(printgroup, topicID) SELECT printgroup, 3 FROM printgroup"
         " WHERE topicID = 1;");
}

// The library, built on first use; lives until the program ends.
inline const std::string& libraryPath()
{
    static normaris::test::TempDir dir;
    static const std::string path = [] {
        const std::string p = dir.file("normaris.dat");
        buildLibrary(p);
        return p;
    }();
    return path;
}

// A copy of the library broken on purpose: pic.png's stored length is one
// byte too long, big.bin says -1 for a blob that inflates to nothing, and printgroup lost
// its group column, so the print-group query no longer compiles.
inline const std::string& brokenLibraryPath()
{
    static normaris::test::TempDir dir;
    static const std::string path = [] {
        const std::string p = dir.file("broken.dat");
        buildLibrary(p);
        exec(p, "UPDATE images SET length = length + 1 WHERE imageID = 'pic.png';");
        exec(p, "UPDATE resources SET length = -1, resource = x'789c030000000001' WHERE resourceID = 'big.bin';");
        exec(p, "ALTER TABLE printgroup RENAME COLUMN printgroup TO grp;");
        return p;
    }();
    return path;
}

}  // namespace contentfixture
