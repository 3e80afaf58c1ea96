#pragma once

// The help file, normaris.chm: a compiled HTML help archive. Everything in
// the file is outside input: chmlib reads it in a process of its own (see
// HelpArchive.h), and what that hands back is checked again here. No Qt.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One line of the table of contents; local is the page inside the archive
// relative to its root ("Normaris_rtf/voll.htm", maybe with "#anchor"),
// empty for a heading without a page.
struct HelpContentsEntry {
    std::string name;
    std::string local;
    std::vector<HelpContentsEntry> children;
};

// What the archive's #SYSTEM object says about it.
struct HelpSystemInfo {
    std::string contentsFile;  // e.g. "normaris.hhc"
    std::string indexFile;
    std::string defaultTopic;  // e.g. "Normaris_rtf/index.htm"
    std::string title;
};

// The help file as the viewer holds it: every object of the archive in
// memory, read by the help reader process (normaris-help-reader beside the
// program), so that chmlib never runs in the viewer.
class CHelpFile {
public:
    // Reads the archive (UTF-8 path) in the help reader; null when it is
    // missing, not one, damaged, or the reader crashes, runs out of memory
    // or time, or hands back something that is not a help file.
    static std::unique_ptr<CHelpFile> Open(const std::string& path);
    // From what the reader wrote; null when that is not a readable help file
    // (records cut short, no contents, a page that is not text).
    static std::unique_ptr<CHelpFile> FromBundle(const std::string& bundle);

    // The bytes of an object ("/Normaris_rtf/voll.htm"; names compare
    // without regard to case). False when it is missing.
    bool read(const std::string& objectPath, std::string& bytes) const;
    bool contains(const std::string& objectPath) const;
    // Every object's path as the archive spells it, in archive order.
    std::vector<std::string> objectPaths() const;
    // The text of a page (an object path or a contents entry's local part)
    // as Unicode-ready UTF-8; empty when it is missing.
    std::string pageText(const std::string& objectPath) const;

    const HelpSystemInfo& system() const { return m_system; }
    // The page to open first: the archive's default topic, else the first
    // page of its contents; an object path ("/...").
    std::string startPage() const;
    // The table of contents; empty when the archive has none.
    const std::vector<HelpContentsEntry>& contents() const { return m_contents; }

private:
    CHelpFile() = default;

    struct Object {
        std::string path;
        std::string bytes;
    };
    std::vector<Object> m_objects;
    std::map<std::string, std::size_t> m_byLowerPath;
    HelpSystemInfo m_system;
    std::vector<HelpContentsEntry> m_contents;
};

// The reader's output: helpBundleMagic, then per object a little-endian
// 32-bit length and the path, a 32-bit length and the bytes.
inline constexpr char helpBundleMagic[] = "NHB1";
void appendHelpBundleRecord(std::string& bundle, const std::string& path, const std::string& bytes);

// The reader's limits as the viewer enforces them: wall time for the whole
// read, and how much it may write.
inline constexpr int helpReaderSeconds = 15;
std::size_t helpReaderOutputLimit();

// Runs the help reader (program) on a file and collects what it writes,
// within a time limit; false when it fails, crashes or takes too long.
bool runHelpReader(const std::string& program, const std::string& file, std::string& bundle);
// normaris-help-reader beside the running program.
std::string helpReaderProgram();

// Whether the start of a file looks like a well-formed archive header whose
// sections lie inside the file (size: the file's length).
bool plausibleHelpHeader(const unsigned char* data, std::size_t length, std::uint64_t size);
// The records of a #SYSTEM object.
HelpSystemInfo parseHelpSystem(const std::string& bytes);
// A sitemap (.hhc) as written by help compilers: nested <UL> lists of
// <OBJECT type="text/sitemap"> with the params Name and Local.
std::vector<HelpContentsEntry> parseSitemap(const std::string& text);
