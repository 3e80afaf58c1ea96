/*
 * Reads a compiled help archive and turns its descriptive objects into plain structures.
 * CHelpFile::Open checks the header before chmlib sees the file, then reads the system records,
 * which can name the contents file, and parses that file into a tree of entries. The parsers work
 * on bytes in memory and need no archive; they give back what they understood and report no
 * errors. After Open the object does not change, and its methods answer from the handle and the
 * stored results.
 */
#include "app/HelpFile.h"

#include <chm_lib.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "store/Encoding.h"

namespace {

constexpr std::size_t itsfHeaderMinimum = 0x58;
constexpr std::size_t itspHeaderLength = 0x54;
// Bounds for the nesting and the number of contents entries, so that a damaged or huge sitemap
// cannot make the tree grow without limit.
constexpr std::size_t maxSitemapDepth = 32;
constexpr std::size_t maxSitemapEntries = 100000;

std::uint32_t le32(const unsigned char* p)
{
    // Put together byte by byte, so it works at unaligned addresses and on hosts of either byte
    // order. The casts come before the shifts, as a byte would otherwise be shifted as a signed
    // int.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t le64(const unsigned char* p) { return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32; }

bool inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    // Subtracting instead of adding offset and length avoids an overflow of 64 bits. With size 100
    // and offset 90, length 20 fails because only 10 bytes are left.
    return offset <= size && length <= size - offset;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// chmlib names objects from the root: "/dir/page.htm".
std::string objectPathOf(const std::string& local)
{
    // The anchor is no part of an object's name: "Normaris_rtf/voll.htm#a" becomes
    // "/Normaris_rtf/voll.htm".
    std::string path = local.substr(0, local.find('#'));
    if (path.empty() || path[0] != '/')
        path.insert(path.begin(), '/');
    return path;
}

// ------------------------------------------------------------------ sitemap

struct Tag {
    std::string name;  // lower case, "/ul" for a closing tag
    std::vector<std::pair<std::string, std::string>> attributes;  // names lower case

    std::string attribute(const char* key) const
    {
        for (const auto& [name, value] : attributes)
            if (name == key)
                return value;
        return std::string();
    }
};

// The character references a sitemap's values use; anything else stays.
std::string decodeEntities(const std::string& text)
{
    static const std::pair<const char*, const char*> named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"},
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
        // A semicolon more than 10 characters on is not taken as the end of a reference, and the
        // ampersand stays plain text. The limit leaves room for "&#x10FFFF;", whose semicolon is 9
        // characters on.
        if (end == std::string::npos || end - i > 10) {
            out += text[i];
            continue;
        }
        const std::string name = text.substr(i + 1, end - i - 1);
        bool done = false;
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits = name.substr(hex ? 2 : 1);
            char* stop = nullptr;
            const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            if (!digits.empty() && stop && *stop == '\0') {
                // Zero, surrogates and values beyond Unicode are not written; such a reference is
                // used up and leaves nothing behind.
                if (code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
                    appendUtf8(out, static_cast<char32_t>(code));
                done = true;
            }
        } else {
            for (const auto& [entity, replacement] : named)
                if (name == entity) {
                    out += replacement;
                    done = true;
                }
        }
        // Stepping to the semicolon lets the loop's own increment move past it. An unknown name
        // copies just the ampersand, and the rest follows as normal text.
        if (done)
            i = end;
        else
            out += text[i];
    }
    return out;
}

// Reads the tag that starts at text[at] == '<'; at moves behind it.
Tag readTag(const std::string& text, std::size_t& at)
{
    Tag tag;
    std::size_t i = at + 1;
    const std::size_t size = text.size();
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const std::size_t nameStart = i;
    while (i < size && !isSpace(text[i]) && text[i] != '>')
        ++i;
    tag.name = lower(text.substr(nameStart, i - nameStart));
    while (i < size && text[i] != '>') {
        while (i < size && (isSpace(text[i]) || text[i] == '/'))
            ++i;
        const std::size_t keyStart = i;
        while (i < size && !isSpace(text[i]) && text[i] != '=' && text[i] != '>')
            ++i;
        std::string key = lower(text.substr(keyStart, i - keyStart));
        while (i < size && isSpace(text[i]))
            ++i;
        std::string value;
        if (i < size && text[i] == '=') {
            ++i;
            while (i < size && isSpace(text[i]))
                ++i;
            if (i < size && (text[i] == '"' || text[i] == '\'')) {
                const char quote = text[i++];
                const std::size_t close = text.find(quote, i);
                const std::size_t stop = close == std::string::npos ? size : close;
                value = text.substr(i, stop - i);
                i = close == std::string::npos ? size : close + 1;
            } else {
                const std::size_t valueStart = i;
                while (i < size && !isSpace(text[i]) && text[i] != '>')
                    ++i;
                value = text.substr(valueStart, i - valueStart);
            }
        }
        if (!key.empty())
            tag.attributes.emplace_back(std::move(key), decodeEntities(value));
        else if (i < size && text[i] != '>')
            ++i;
    }
    // Moves past the closing bracket, or to the end if there is none. As at grows with each call,
    // parseSitemap's loop comes to an end.
    at = i < size ? i + 1 : size;
    return tag;
}

}  // namespace

bool plausibleHelpHeader(const unsigned char* data, std::size_t length, std::uint64_t size)
{
    // The lengths come first so that memcmp and the reads below stay within data. length is what
    // was read, size what the file holds.
    if (length < itsfHeaderMinimum || size < itsfHeaderMinimum || std::memcmp(data, "ITSF", 4) != 0)
        return false;
    const std::uint32_t version = le32(data + 4);
    const std::uint32_t headerLength = le32(data + 8);
    if ((version != 2 && version != 3) || headerLength < itsfHeaderMinimum || headerLength > size)
        return false;
    const std::uint64_t sectionOffset = le64(data + 0x38);
    const std::uint64_t sectionLength = le64(data + 0x40);
    const std::uint64_t directoryOffset = le64(data + 0x48);
    const std::uint64_t directoryLength = le64(data + 0x50);
    if (!inside(sectionOffset, sectionLength, size) || !inside(directoryOffset, directoryLength, size) ||
        directoryLength < itspHeaderLength)
        return false;
    // Version 3 has one more 8-byte field at 0x58, so 0x60 bytes of header are needed before it
    // can be read.
    if (version == 3) {
        if (headerLength < 0x60 || length < 0x60 || le64(data + 0x58) > size)
            return false;
    }
    return true;
}

HelpSystemInfo parseHelpSystem(const std::string& bytes)
{
    HelpSystemInfo info;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 4;  // behind the version
    // The test at <= size guards the subtraction, which would wrap for objects shorter than 4
    // bytes. Each record has two bytes of code, two of length, then its value.
    while (at <= size && size - at >= 4) {
        const unsigned code = data[at] | unsigned(data[at + 1]) << 8;
        const std::size_t length = data[at + 2] | std::size_t(data[at + 3]) << 8;
        at += 4;
        // A record that runs over the end stops the reading; what came before it is kept.
        if (length > size - at)
            break;
        const char* text = bytes.data() + at;
        // The value ends at its first zero byte or at its full length, so it needs no terminator.
        // The step to the next record uses the stored length, not that of the text.
        const std::string value(text, strnlen(text, length));
        switch (code) {
        case 0: info.contentsFile = value; break;
        case 1: info.indexFile = value; break;
        case 2: info.defaultTopic = value; break;
        case 3: info.title = value; break;
        default: break;
        }
        at += length;
    }
    return info;
}

std::vector<HelpContentsEntry> parseSitemap(const std::string& text)
{
    std::vector<HelpContentsEntry> root;
    // The lists still open, innermost last. The pointers into other entries stay valid because
    // only the last list grows, and a list gets new entries again only after those inside it are
    // closed.
    std::vector<std::vector<HelpContentsEntry>*> lists{&root};
    std::size_t listsOpened = 0;
    std::size_t entries = 0;
    bool inSitemapObject = false;
    HelpContentsEntry entry;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        if (text.compare(at, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", at + 4);
            at = end == std::string::npos ? text.size() : end + 3;
            continue;
        }
        const Tag tag = readTag(text, at);
        if (tag.name == "ul") {
            // The first list is the root; a later one holds the children of
            // the entry before it.
            if (listsOpened++ == 0)
                continue;
            // With no entry in the current list there is nothing to hang children on, so the new
            // level fills the same list.
            std::vector<HelpContentsEntry>* current = lists.back();
            if (lists.size() < maxSitemapDepth)
                lists.push_back(current->empty() ? current : &current->back().children);
        } else if (tag.name == "/ul") {
            if (lists.size() > 1)
                lists.pop_back();
        } else if (tag.name == "object") {
            inSitemapObject = lower(tag.attribute("type")) == "text/sitemap";
            entry = HelpContentsEntry();
        } else if (tag.name == "param" && inSitemapObject) {
            const std::string name = lower(tag.attribute("name"));
            if (name == "name" && entry.name.empty())
                entry.name = tag.attribute("value");
            else if (name == "local" && entry.local.empty())
                entry.local = tag.attribute("value");
        } else if (tag.name == "/object") {
            if (inSitemapObject && !entry.name.empty() && entries < maxSitemapEntries) {
                lists.back()->push_back(std::move(entry));
                ++entries;
            }
            inSitemapObject = false;
            entry = HelpContentsEntry();
        }
    }
    return root;
}

// ------------------------------------------------------------------ archive

std::unique_ptr<CHelpFile> CHelpFile::Open(const std::string& path)
{
    struct stat info {};
    // Only regular files go on, since opening a pipe could block.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    unsigned char header[0x60] = {};
    {
        std::ifstream file(path, std::ios::binary);
        file.read(reinterpret_cast<char*>(header), sizeof header);
        const auto got = static_cast<std::size_t>(file.gcount());
        if (!plausibleHelpHeader(header, got, size))
            return nullptr;
        char itsp[4] = {};
        // A file shorter than the header buffer has left the stream in its end-of-file and failure
        // state, in which the seek would fail.
        file.clear();
        file.seekg(static_cast<std::streamoff>(le64(header + 0x48)));
        file.read(itsp, sizeof itsp);
        if (file.gcount() != 4 || std::memcmp(itsp, "ITSP", 4) != 0)
            return nullptr;
    }
    chmFile* handle = chm_open(path.c_str());
    if (!handle)
        return nullptr;
    // From here on the object owns the handle, and its destructor closes it, also if the parsing
    // below throws.
    std::unique_ptr<CHelpFile> help(new CHelpFile(handle));
    std::string bytes;
    // Neither object is required: without them the archive still opens, with empty fields or an
    // empty contents tree.
    if (help->read("/#SYSTEM", bytes))
        help->m_system = parseHelpSystem(bytes);
    std::string contents = help->m_system.contentsFile;
    if (contents.empty())
        contents = "normaris.hhc";
    if (help->read(objectPathOf(contents), bytes))
        help->m_contents = parseSitemap(bytes);
    return help;
}

CHelpFile::CHelpFile(chmFile* handle) : m_handle(handle) {}

CHelpFile::~CHelpFile() { chm_close(m_handle); }

bool CHelpFile::read(const std::string& objectPath, std::string& bytes) const
{
    bytes.clear();
    // An embedded zero byte would cut the name short in c_str and could find another object.
    if (objectPath.empty() || objectPath.size() >= CHM_MAX_PATHLEN || objectPath.find('\0') != std::string::npos)
        return false;
    chmUnitInfo unit {};
    if (chm_resolve_object(m_handle, objectPath.c_str(), &unit) != CHM_RESOLVE_SUCCESS)
        return false;
    // Checked before the resize, as the length comes from the file and decides how much memory is
    // taken.
    if (unit.length > maxObjectSize)
        return false;
    bytes.resize(static_cast<std::size_t>(unit.length));
    if (unit.length == 0)
        return true;
    const LONGINT64 got = chm_retrieve_object(m_handle, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                              static_cast<LONGINT64>(unit.length));
    if (got != static_cast<LONGINT64>(unit.length)) {
        bytes.clear();
        return false;
    }
    return true;
}

bool CHelpFile::contains(const std::string& objectPath) const
{
    // Looks the name up without reading, so true promises neither that the size is within
    // maxObjectSize nor that the data can be unpacked.
    if (objectPath.empty() || objectPath.size() >= CHM_MAX_PATHLEN || objectPath.find('\0') != std::string::npos)
        return false;
    chmUnitInfo unit {};
    return chm_resolve_object(m_handle, objectPath.c_str(), &unit) == CHM_RESOLVE_SUCCESS;
}

std::string CHelpFile::startPage() const
{
    if (!m_system.defaultTopic.empty())
        return objectPathOf(m_system.defaultTopic);
    // The first entry with a page, depth first.
    std::vector<const std::vector<HelpContentsEntry>*> pending{&m_contents};
    // Each list is looked through whole before the lists under it. Pushing the children from last
    // to first puts those of the first entry on top, so they come next.
    while (!pending.empty()) {
        const auto* list = pending.back();
        pending.pop_back();
        for (auto entry = list->rbegin(); entry != list->rend(); ++entry)
            pending.push_back(&entry->children);
        for (const HelpContentsEntry& entry : *list)
            if (!entry.local.empty())
                return objectPathOf(entry.local);
    }
    return "/index.htm";
}
