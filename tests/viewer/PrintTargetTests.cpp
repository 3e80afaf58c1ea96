// A printout written to a file: the file the user means, in place, with its
// permissions and hard links kept.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TestEnv.h"
#include "viewer/PrintTarget.h"

namespace fs = std::filesystem;
using normaris::test::TempDir;

namespace {

// Runs writePrintTarget() on real files in a temporary directory and checks both its result and
// what is then on disk. A test writes a source PDF with write(), prepares a target of some kind,
// and reads the bytes back through the name where they should have landed. write() uses a
// temporary stream that is closed at the end of its statement, so the bytes are in the file before
// the call under test.
void write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TEST(PrintTarget, ExistingFileKeepsPermissionsAndHardLinks)
{
    TempDir dir;
    const std::string pdf = dir.file("druck.pdf");
    write(pdf, "%PDF-1.4 neu");
    const std::string target = dir.file("ausgabe.pdf");
    // Longer than the new content, so bytes left over from the old file would show in the
    // comparison.
    write(target, "alter, längerer Inhalt der Datei");
    ::chmod(target.c_str(), 0640);
    // A target replaced by renaming a new file over it would end with a link count of 1, and the
    // second name would still show the old text.
    ASSERT_EQ(::link(target.c_str(), dir.file("zweiter-name.pdf").c_str()), 0);

    ASSERT_TRUE(writePrintTarget(pdf, target));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and keeps the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_EQ(normaris::test::readFile(target), "%PDF-1.4 neu");
    EXPECT_EQ(normaris::test::readFile(dir.file("zweiter-name.pdf")), "%PDF-1.4 neu");
}

TEST(PrintTarget, LinksWriteTheFileTheyPointTo)
{
    TempDir dir;
    const std::string pdf = dir.file("druck.pdf");
    write(pdf, "%PDF-1.4");
    fs::create_directory(dir.path() / "ziel");

    // Dangling, relative: the file it names is made.
    fs::create_symlink("ziel/neu.pdf", dir.path() / "haengt.pdf");
    ASSERT_TRUE(writePrintTarget(pdf, dir.file("haengt.pdf")));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "haengt.pdf"));
    EXPECT_EQ(normaris::test::readFile(dir.path() / "ziel/neu.pdf"), "%PDF-1.4");

    // Two links to an existing file.
    write(dir.path() / "ziel/alt.pdf", "alt");
    fs::create_symlink(dir.path() / "ziel/alt.pdf", dir.path() / "eins.pdf");
    // A chain: zwei.pdf leads to eins.pdf, and that to ziel/alt.pdf, where the bytes must arrive.
    fs::create_symlink("eins.pdf", dir.path() / "zwei.pdf");
    ASSERT_TRUE(writePrintTarget(pdf, dir.file("zwei.pdf")));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "zwei.pdf"));
    EXPECT_EQ(normaris::test::readFile(dir.path() / "ziel/alt.pdf"), "%PDF-1.4");

    // A new file.
    ASSERT_TRUE(writePrintTarget(pdf, dir.file("frisch.pdf")));
    EXPECT_EQ(normaris::test::readFile(dir.file("frisch.pdf")), "%PDF-1.4");
}

TEST(PrintTarget, WhatIsNoFileIsRefused)
{
    TempDir dir;
    const std::string pdf = dir.file("druck.pdf");
    write(pdf, "%PDF-1.4");
    // The links a and b name each other, so following them never reaches a file.
    fs::create_symlink("b", dir.path() / "a");
    fs::create_symlink("a", dir.path() / "b");
    EXPECT_FALSE(writePrintTarget(pdf, dir.file("a")));
    fs::create_directory(dir.path() / "ordner");
    EXPECT_FALSE(writePrintTarget(pdf, dir.file("ordner")));
    EXPECT_FALSE(writePrintTarget(pdf, dir.file("fehlt/datei.pdf")));
    // With no source to read, the target must not be left behind as an empty file either.
    EXPECT_FALSE(writePrintTarget(dir.file("keine.pdf"), dir.file("x.pdf")));
    EXPECT_FALSE(fs::exists(dir.path() / "x.pdf"));
}
