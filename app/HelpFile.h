#pragma once

// The help file, normaris.chm: a compiled HTML help archive read with chmlib.
// Everything in the file is outside input: sizes and offsets are checked
// before they are used, and objects are read only up to a fixed size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct chmFile;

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

class CHelpFile {
public:
    // Objects larger than this are not read.
    static constexpr std::uint64_t maxObjectSize = 64u << 20;

    // Opens the archive (UTF-8 path); null when it is missing or not one.
    static std::unique_ptr<CHelpFile> Open(const std::string& path);
    ~CHelpFile();
    CHelpFile(const CHelpFile&) = delete;
    CHelpFile& operator=(const CHelpFile&) = delete;

    // The bytes of an object ("/Normaris_rtf/voll.htm"; names compare
    // without regard to case). False when it is missing, too large or
    // cannot be read.
    bool read(const std::string& objectPath, std::string& bytes) const;
    bool contains(const std::string& objectPath) const;

    const HelpSystemInfo& system() const { return m_system; }
    // The page to open first: the archive's default topic, else the first
    // page of its contents; an object path ("/...").
    std::string startPage() const;
    // The table of contents; empty when the archive has none.
    const std::vector<HelpContentsEntry>& contents() const { return m_contents; }

private:
    explicit CHelpFile(chmFile* handle);

    chmFile* m_handle;
    HelpSystemInfo m_system;
    std::vector<HelpContentsEntry> m_contents;
};

// Whether the start of a file looks like a well-formed archive header whose
// sections lie inside the file (size: the file's length).
bool plausibleHelpHeader(const unsigned char* data, std::size_t length, std::uint64_t size);
// The records of a #SYSTEM object.
HelpSystemInfo parseHelpSystem(const std::string& bytes);
// A sitemap (.hhc) as written by help compilers: nested <UL> lists of
// <OBJECT type="text/sitemap"> with the params Name and Local.
std::vector<HelpContentsEntry> parseSitemap(const std::string& text);
