/*
 * Loads the help archive into memory and answers questions about its pages. CHelpFile::Open has a
 * separate reader program unpack the archive, collects the bundle of records it writes to its
 * standard output, and passes that to FromBundle, which checks each record and builds the object
 * table. The system record and the contents sitemap are parsed from those objects, and a file
 * without a usable contents page or start page is refused. After that, lookups need neither the
 * file nor the reader.
 */
#include "app/HelpFile.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/HelpArchive.h"
#include "text/Ascii.h"
#include "text/Encoding.h"
#include "text/Html.h"

using normaris::text::asciiLower;

namespace {

// The last header field read for both versions takes eight bytes at 0x50 and so ends at 0x58.
constexpr std::size_t itsfHeaderMinimum = 0x58;
constexpr std::size_t itspHeaderLength = 0x54;
// Limits the stack of open lists in parseSitemap, and with it the depth to which namesAPage
// recurses.
constexpr std::size_t maxSitemapDepth = 32;
constexpr std::size_t maxSitemapEntries = 100000;

std::uint32_t le32(const unsigned char* p)
{
    // Each byte is widened before the shift, as a plain int could not hold a high byte shifted by
    // 24. The bytes 78 56 34 12 give 0x12345678 on any machine.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t le64(const unsigned char* p) { return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32; }

bool inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    // Compares by subtraction because offset + length can wrap. With offset 10, a length of 2^64 -
    // 5 and size 100 the sum would be 5 and pass; here the length is compared with 90 and fails.
    return offset <= size && length <= size - offset;
}

// chmlib names objects from the root: "/dir/page.htm".
std::string objectPathOf(const std::string& local)
{
    // Cuts the anchor, which is no part of an object's name: "dir/page.htm#top" becomes
    // "/dir/page.htm".
    std::string path = local.substr(0, local.find('#'));
    if (path.empty() || path[0] != '/')
        path.insert(path.begin(), '/');
    return path;
}

// ------------------------------------------------------------------ sitemap

// An attribute of a sitemap tag, its character references decoded.
std::string attributeOf(const normaris::text::HtmlTag& tag, std::string_view name)
{
    return normaris::text::decodeEntities(tag.attribute(name));
}

}  // namespace

bool plausibleHelpHeader(const unsigned char* data, std::size_t length, std::uint64_t size)
{
    // length is the number of bytes in data, size that of the whole file. The length test has to
    // come first, since all reads below rely on it.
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
    // Version 3 has one more eight-byte field at 0x58, so header and buffer must both reach 0x60
    // before it is read.
    if (version == 3) {
        if (headerLength < 0x60 || length < 0x60 || le64(data + 0x58) > size)
            return false;
    }
    return true;
}

// Walks records of a two-byte code, a two-byte length and that many bytes of text. Unknown codes
// are skipped, and if a code comes twice the later record wins.
HelpSystemInfo parseHelpSystem(const std::string& bytes)
{
    HelpSystemInfo info;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 4;  // behind the version
    // The first comparison matters for input shorter than four bytes, where size - at would wrap
    // to a huge number.
    while (at <= size && size - at >= 4) {
        const unsigned code = data[at] | unsigned(data[at + 1]) << 8;
        const std::size_t length = data[at + 2] | std::size_t(data[at + 3]) << 8;
        at += 4;
        // A record that runs past the end stops the walk; what was read before it is kept.
        if (length > size - at)
            break;
        const char* text = bytes.data() + at;
        // The text ends at its first zero byte or at the record's end, while the step to the next
        // record uses the full length. A record of length 5 holding "Hi" and three zeros gives
        // "Hi" and moves on by 5.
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

namespace {

// Contents that lead nowhere are as good as none.
bool namesAPage(const std::vector<HelpContentsEntry>& entries)
{
    for (const HelpContentsEntry& entry : entries)
        if (!entry.local.empty() || namesAPage(entry.children))
            return true;
    return false;
}

}  // namespace

std::vector<HelpContentsEntry> parseSitemap(const std::string& text)
{
    std::vector<HelpContentsEntry> root;
    // The stack of open lists, the innermost last. Its pointers lead into the entries' own vectors
    // and stay valid because only the innermost list grows; an outer one is appended to only after
    // the lists inside it have been taken off.
    std::vector<std::vector<HelpContentsEntry>*> lists{&root};
    std::size_t listsOpened = 0;
    std::size_t entries = 0;
    bool inSitemapObject = false;
    HelpContentsEntry entry;
    normaris::text::HtmlReader reader(text);
    for (auto token = reader.next(); token != normaris::text::HtmlReader::Token::End; token = reader.next()) {
        if (token != normaris::text::HtmlReader::Token::Tag)
            continue;
        const normaris::text::HtmlTag& tag = reader.tag();
        if (tag.name == "ul" && !tag.closing) {
            // The first list is the root; a later one holds the children of
            // the entry before it.
            if (listsOpened++ == 0)
                continue;
            // For the lists <ul> A <ul> B </ul> C </ul>, A goes to the root, B to A's children and
            // C to the root again. A list opened before any entry has no parent to hang from, so
            // the current list is pushed a second time and its closing tag removes that copy.
            std::vector<HelpContentsEntry>* current = lists.back();
            if (lists.size() < maxSitemapDepth)
                lists.push_back(current->empty() ? current : &current->back().children);
        } else if (tag.name == "ul") {
            // The root is never taken off. Its own closing tag ends up here too, as the first
            // opening tag pushed nothing.
            if (lists.size() > 1)
                lists.pop_back();
        } else if (tag.name == "object" && !tag.closing) {
            // Objects of another type are read past: their params are ignored, and the fresh entry
            // keeps nothing from the object before.
            inSitemapObject = asciiLower(attributeOf(tag, "type")) == "text/sitemap";
            entry = HelpContentsEntry();
        } else if (tag.name == "param" && !tag.closing && inSitemapObject) {
            // The first value that is not empty counts; a repeated Name or Local does not replace
            // it.
            const std::string name = asciiLower(attributeOf(tag, "name"));
            if (name == "name" && entry.name.empty())
                entry.name = attributeOf(tag, "value");
            else if (name == "local" && entry.local.empty())
                entry.local = attributeOf(tag, "value");
        } else if (tag.name == "object") {
            // An entry needs a name but no page, as headings have none. The count runs over all
            // levels together.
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

namespace {

constexpr std::size_t maxBundlePath = 1024;

// Writes the lowest byte first, whatever the machine's byte order, to match le32.
void appendLe32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool validUtf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char c = p[i];
        // The lead byte gives the length of the sequence; 0 marks a byte that cannot begin one. A
        // Windows-1252 "ä" (0xE4) announces three bytes, and the plain letter after it fails the
        // test for a continuation byte.
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || length > size - i)
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// What a browser shows as text: no control bytes but line breaks and tabs.
bool looksLikeText(const std::string& bytes)
{
    for (char c : bytes) {
        // char may be signed, and bytes from 0x80 up would then look like control characters. They
        // are allowed, so that pages in either encoding pass.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') || byte == 0x7F)
            return false;
    }
    return true;
}

bool isTextObject(const std::string& path)
{
    const std::string name = asciiLower(path);
    for (const char* suffix : {".htm", ".html", ".hhc", ".hhk", ".css", ".js"}) {
        const std::size_t length = std::strlen(suffix);
        // The size test keeps the subtraction from wrapping for names shorter than the suffix.
        if (name.size() >= length && name.compare(name.size() - length, length, suffix) == 0)
            return true;
    }
    return false;
}

}  // namespace

// A record is path length, path, byte count and bytes: "/a" with "xyz" takes 4 + 2 + 4 + 3 = 13
// bytes. The caller writes helpBundleMagic before the first record and keeps both sizes within 32
// bits.
void appendHelpBundleRecord(std::string& bundle, const std::string& path, const std::string& bytes)
{
    appendLe32(bundle, static_cast<std::uint32_t>(path.size()));
    bundle += path;
    appendLe32(bundle, static_cast<std::uint32_t>(bytes.size()));
    bundle += bytes;
}

// Takes the bundle whole or not at all: one bad record gives null, and the half-built object is
// dropped.
std::unique_ptr<CHelpFile> CHelpFile::FromBundle(const std::string& bundle)
{
    const std::size_t magicLength = sizeof helpBundleMagic - 1;
    if (bundle.compare(0, magicLength, helpBundleMagic) != 0)
        return nullptr;
    std::unique_ptr<CHelpFile> help(new CHelpFile);
    const auto* data = reinterpret_cast<const unsigned char*>(bundle.data());
    std::size_t at = magicLength;
    while (at < bundle.size()) {
        if (bundle.size() - at < 4)
            return nullptr;
        const std::uint32_t pathLength = le32(data + at);
        at += 4;
        // Asks for the path and the length field behind it in one test, which is why that field is
        // read below without another. A path of 10 bytes needs 14 left.
        if (pathLength == 0 || pathLength > maxBundlePath || bundle.size() - at < pathLength + std::size_t(4))
            return nullptr;
        std::string path = bundle.substr(at, pathLength);
        at += pathLength;
        const std::uint32_t length = le32(data + at);
        at += 4;
        if (bundle.size() - at < length)
            return nullptr;
        // Lookups use paths with a leading slash, so an object named without one could not be
        // found. The index 0 is valid because an empty path was refused above.
        if (path[0] != '/' || path.find('\0') != std::string::npos)
            return nullptr;
        std::string bytes = bundle.substr(at, length);
        at += length;
        if (isTextObject(path) && !looksLikeText(bytes))
            return nullptr;  // a page of binary junk: the file is damaged
        // The index is stored before the object is appended, so the current size is the object's
        // coming position. Names that differ only in case count as duplicates and refuse the
        // bundle.
        if (!help->m_byLowerPath.emplace(asciiLower(path), help->m_objects.size()).second)
            return nullptr;
        help->m_objects.push_back({std::move(path), std::move(bytes)});
    }
    std::string bytes;
    // The system record may be missing; its fields then stay empty and the default name below is
    // used.
    if (help->read("/#SYSTEM", bytes))
        help->m_system = parseHelpSystem(bytes);
    std::string contents = help->m_system.contentsFile;
    if (contents.empty())
        contents = "normaris.hhc";
    // A help file without a contents page that parses is no help file.
    if (!help->read(objectPathOf(contents), bytes))
        return nullptr;
    help->m_contents = parseSitemap(bytes);
    // startPage falls back on the contents, so they must be stored before it is asked.
    if (!namesAPage(help->m_contents) || !help->contains(help->startPage()))
        return nullptr;
    return help;
}

// Expects the leading slash and no anchor; pageText brings a path into that form first. After
// false, bytes is empty.
bool CHelpFile::read(const std::string& objectPath, std::string& bytes) const
{
    bytes.clear();
    const auto found = m_byLowerPath.find(asciiLower(objectPath));
    if (found == m_byLowerPath.end())
        return false;
    bytes = m_objects[found->second].bytes;
    return true;
}

bool CHelpFile::contains(const std::string& objectPath) const
{
    return m_byLowerPath.count(asciiLower(objectPath)) != 0;
}

std::vector<std::string> CHelpFile::objectPaths() const
{
    std::vector<std::string> paths;
    paths.reserve(m_objects.size());
    for (const Object& object : m_objects)
        paths.push_back(object.path);
    return paths;
}

// A missing page and an empty one both give an empty string; contains tells them apart.
std::string CHelpFile::pageText(const std::string& objectPath) const
{
    std::string bytes;
    if (!read(objectPathOf(objectPath), bytes))
        return std::string();
    // Our compiler writes UTF-8; older archives carry Windows-1252.
    if (!validUtf8(bytes))
        AnsiToUtf8(bytes);
    return bytes;
}

std::string helpReaderProgram()
{
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    // A path that fills the buffer may have been cut, so it is treated like a failed call.
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size())
        return "normaris-help-reader";
    self.resize(static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/') + 1) + "normaris-help-reader";
}

std::size_t helpReaderOutputLimit() { return help_archive::maxBundleSize + (1u << 20); }

// True only if the reader closed its output within the time and size limits and then exited with
// 0. Otherwise the bundle is empty, so partial output never reaches the caller.
bool runHelpReader(const std::string& program, const std::string& file, std::string& bundle)
{
    bundle.clear();
    int pipe[2];
    // Both ends close themselves when the reader is started; the copy made as its standard output
    // does not inherit that flag and stays open.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // By common convention this ends the options, so that a file name with a leading dash is still
    // read as a name.
    const std::string separator = "--";
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(separator.c_str()),
                          const_cast<char*>(file.c_str()), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    // The write end has to be closed here too before reading, because the pipe reports its end
    // only when no process holds it open for writing.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        return false;
    }
    // One deadline for the whole transfer, on a clock that changes to the system time do not move.
    // Each round waits only for what is left, so output arriving in small pieces does not extend
    // it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(helpReaderSeconds);
    bool complete = false;
    bool tooMuch = false;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd wait{pipe[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // Zero is the timeout and a negative value an error; complete stays false for both.
        if (ready <= 0)
            break;
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Only a read of 0 bytes, the end of the pipe, counts as complete.
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        // Tested before appending, so the bundle never grows past the limit.
        if (bundle.size() + static_cast<std::size_t>(got) > helpReaderOutputLimit()) {
            tooMuch = true;
            break;
        }
        bundle.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    // A reader that was given up on may still be running, and the wait below would then last as
    // long as it does.
    if (!complete || tooMuch)
        ::kill(child, SIGKILL);
    int status = 0;
    // The child is collected in every case, or it would remain as a zombie. A signal only
    // interrupts the wait, which is then repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool ok = complete && !tooMuch && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok)
        bundle.clear();
    return ok;
}

std::unique_ptr<CHelpFile> CHelpFile::Open(const std::string& path)
{
    struct stat info {};
    // Turns away directories, devices and named pipes before a process is started for them.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    std::string bundle;
    if (!runHelpReader(helpReaderProgram(), path, bundle))
        return nullptr;
    return FromBundle(bundle);
}

std::string CHelpFile::startPage() const
{
    if (!m_system.defaultTopic.empty())
        return objectPathOf(m_system.defaultTopic);
    // The first entry with a page, depth first.
    std::vector<const std::vector<HelpContentsEntry>*> pending{&m_contents};
    while (!pending.empty()) {
        const auto* list = pending.back();
        pending.pop_back();
        // Pushed back to front, so that the children of the first entry are taken off the stack
        // first.
        for (auto entry = list->rbegin(); entry != list->rend(); ++entry)
            pending.push_back(&entry->children);
        for (const HelpContentsEntry& entry : *list)
            if (!entry.local.empty())
                return objectPathOf(entry.local);
    }
    // Reached only when neither a default topic nor an entry with a page exists, which FromBundle
    // has ruled out for the files it returns.
    return "/index.htm";
}
