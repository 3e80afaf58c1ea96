/*
 * Checks that the numbers inside a compiled help archive agree with each other and with the file's
 * size, and only then has chmlib open it and copies its objects into one bundle. bundleArchive
 * loads the file, passes the bytes to validArchive, lets chmlib list the units through collect,
 * and retrieves them one by one. validArchive works from the outside in: header, directory, chunk
 * links, entries, then the compression data. Each step relies on bounds established by the steps
 * before it, so their order matters.
 */
#include "helpviewer/HelpArchive.h"

#include <chm_lib.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "helpviewer/HelpFile.h"

namespace help_archive {
namespace {

constexpr std::size_t itspHeaderMinimum = 0x54;
// Entries start behind this header; its last four bytes, at 0x10, are the number of the next
// listing chunk.
constexpr std::size_t pmglHeaderLength = 0x14;
constexpr std::uint64_t maxChunkLength = 1u << 20;
constexpr std::uint64_t maxUncompressed = 256u << 20;

const std::string_view controlDataName = "::DataSpace/Storage/MSCompressed/ControlData";
const std::string_view contentName = "::DataSpace/Storage/MSCompressed/Content";
const std::string_view resetTableName =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";

// Puts the value together byte by byte, so neither alignment nor the machine's byte order matters.
// The caller must know that four bytes are readable.
std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t le64(const unsigned char* p) { return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32; }

bool inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    // Subtracts instead of adding, so a huge offset plus length cannot wrap past the test. With
    // size 100, offset 90 and length 20, 20 exceeds the remaining 10 and the answer is false.
    return offset <= size && length <= size - offset;
}

// A directory entry's variable-length number: seven bits a byte, high bit
// set on all but the last.
bool readEncint(const unsigned char*& at, const unsigned char* end, std::uint64_t& value)
{
    value = 0;
    // Nine bytes give at most 63 bits, so the shift loses nothing. The bytes 0x81 0x05 give 1,
    // then 1 * 128 + 5 = 133. On false, at has already moved on, so callers give up.
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return false;
        const unsigned char byte = *at++;
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// One object of the directory. The name points into the file's bytes and lives only as long as
// they do. The offset counts from the data area in section 0, but within the uncompressed data in
// section 1.
struct Entry {
    std::string_view name;
    std::uint64_t section;
    std::uint64_t offset;
    std::uint64_t length;
};

// Returns false in every case, so a check can set its reason and leave in one statement; why may
// be null.
bool fail(std::string* why, const char* text)
{
    if (why)
        *why = text;
    return false;
}

// Subtracting 1 flips the lowest set bit and those below it: 0x8000 & 0x7FFF is 0. Zero would pass
// that test too and is excluded first.
bool isPowerOfTwo(std::uint64_t value) { return value && !(value & (value - 1)); }

}  // namespace

bool validArchive(const unsigned char* data, std::size_t size, std::string* why)
{
    // The whole file is in memory, so the bytes at hand and the file's length are the same number.
    if (!plausibleHelpHeader(data, size, size))
        return fail(why, "kein Hilfedatei-Kopf");
    const std::uint32_t version = le32(data + 4);
    const std::uint64_t directoryOffset = le64(data + 0x48);
    const std::uint64_t directoryLength = le64(data + 0x50);
    // Version 3 stores where the data starts; otherwise it starts right behind the directory.
    const std::uint64_t dataOffset = version == 3 ? le64(data + 0x58) : directoryOffset + directoryLength;
    if (dataOffset > size)
        return fail(why, "Daten hinter dem Dateiende");
    const unsigned char* directory = data + directoryOffset;
    if (std::memcmp(directory, "ITSP", 4) != 0)
        return fail(why, "kein Verzeichnis");
    const std::uint32_t headerLength = le32(directory + 0x08);
    const std::uint32_t chunkLength = le32(directory + 0x10);
    const std::uint32_t chunkCount = le32(directory + 0x2C);
    // headerLength is compared with directoryLength before the subtraction, which could wrap
    // otherwise, and the product is taken in 64 bits. A directory of 0x2054 bytes with a header of
    // 0x54 holds two chunks of 0x1000, not three.
    if (headerLength < itspHeaderMinimum || headerLength > directoryLength || chunkLength <= pmglHeaderLength ||
        chunkLength > maxChunkLength || std::uint64_t(chunkCount) * chunkLength > directoryLength - headerLength)
        return fail(why, "Verzeichnis passt nicht in die Datei");

    // chmlib follows the listing chunks from the head and the index chunks
    // from the root without counting: both must end.
    const std::uint32_t noChunk = 0xFFFFFFFFu;
    auto chunkAt = [&](std::uint32_t chunk) { return directory + headerLength + std::uint64_t(chunk) * chunkLength; };
    const std::uint32_t indexRoot = le32(directory + 0x1C);
    const std::uint32_t indexHead = le32(directory + 0x20);
    // The index root may be absent, the first listing chunk may not; a directory with no chunks is
    // therefore refused here.
    if (indexHead >= chunkCount || (indexRoot != noChunk && indexRoot >= chunkCount))
        return fail(why, "Verzeichnisanfang ungültig");
    {
        std::vector<bool> seen(chunkCount, false);
        for (std::uint32_t chunk = indexHead; chunk != noChunk; chunk = le32(chunkAt(chunk) + 0x10)) {
            // The range test must come first, since it protects both seen and chunkAt. A chain 0,
            // 1, 0 is refused when 0 comes up again, so the loop runs at most chunkCount times.
            if (chunk >= chunkCount || seen[chunk] || std::memcmp(chunkAt(chunk), "PMGL", 4) != 0)
                return fail(why, "Verzeichniskette ungültig");
            seen[chunk] = true;
        }
    }
    {
        // Index chunks point to chunks; no way may lead back (0 unseen,
        // 1 on the way, 2 done).
        std::vector<std::vector<std::uint32_t>> children(chunkCount);
        for (std::uint32_t chunk = 0; chunk < chunkCount; ++chunk) {
            const unsigned char* start = chunkAt(chunk);
            if (std::memcmp(start, "PMGI", 4) != 0)
                continue;
            const std::uint32_t freeSpace = le32(start + 4);
            // The free space lies at the chunk's end; this bound keeps end from falling before the
            // first entry.
            if (freeSpace > chunkLength - 8)
                return fail(why, "Indexblock zu kurz");
            const unsigned char* at = start + 8;
            const unsigned char* end = start + chunkLength - freeSpace;
            // An entry is a name length, the name and a chunk number. The name is skipped; only
            // the number matters for finding circles.
            while (at < end) {
                std::uint64_t nameLength = 0;
                std::uint64_t child = 0;
                if (!readEncint(at, end, nameLength) || nameLength > std::uint64_t(end - at))
                    return fail(why, "Indexeintrag beschädigt");
                at += nameLength;
                if (!readEncint(at, end, child) || child >= chunkCount)
                    return fail(why, "Indexeintrag beschädigt");
                children[chunk].push_back(static_cast<std::uint32_t>(child));
            }
        }
        // Depth-first search with its own stack, so a long chain of index chunks cannot exhaust
        // the call stack. Starting from each unseen chunk also covers those the root does not
        // reach.
        std::vector<unsigned char> state(chunkCount, 0);
        for (std::uint32_t top = 0; top < chunkCount; ++top) {
            if (state[top])
                continue;
            std::vector<std::pair<std::uint32_t, std::size_t>> path{{top, 0}};
            state[top] = 1;
            while (!path.empty()) {
                auto& [chunk, next] = path.back();
                if (next == children[chunk].size()) {
                    state[chunk] = 2;
                    path.pop_back();
                    continue;
                }
                // The child is copied and next advanced before emplace_back, which may move the
                // path's elements and leave chunk and next dangling.
                const std::uint32_t child = children[chunk][next++];
                // Only a child still on the way closes a circle. With 0 to 1, 0 to 2 and 1 to 2,
                // chunk 2 is already done when met the second time, which is allowed; a link from
                // 2 to 0 is refused.
                if (state[child] == 1)
                    return fail(why, "Index im Kreis");
                if (state[child] == 0) {
                    state[child] = 1;
                    path.emplace_back(child, 0);
                }
            }
        }
    }

    std::vector<Entry> entries;
    // Goes by chunk number rather than along the chain, so listing chunks the chain does not reach
    // are checked as well.
    for (std::uint32_t chunk = 0; chunk < chunkCount; ++chunk) {
        const unsigned char* start = directory + headerLength + std::uint64_t(chunk) * chunkLength;
        if (std::memcmp(start, "PMGL", 4) != 0)
            continue;  // an index chunk; the listing chunks hold every entry
        const std::uint32_t freeSpace = le32(start + 4);
        if (freeSpace > chunkLength - pmglHeaderLength)
            return fail(why, "Verzeichnisblock zu kurz");
        const unsigned char* at = start + pmglHeaderLength;
        const unsigned char* end = start + chunkLength - freeSpace;
        while (at < end) {
            std::uint64_t nameLength = 0;
            // readEncint must run first, as it sets nameLength. The last test keeps the name
            // inside this chunk's used part.
            if (!readEncint(at, end, nameLength) || nameLength == 0 || nameLength >= CHM_MAX_PATHLEN ||
                nameLength > std::uint64_t(end - at))
                return fail(why, "Verzeichniseintrag beschädigt");
            Entry entry{std::string_view(reinterpret_cast<const char*>(at), nameLength), 0, 0, 0};
            at += nameLength;
            if (!readEncint(at, end, entry.section) || !readEncint(at, end, entry.offset) ||
                !readEncint(at, end, entry.length))
                return fail(why, "Verzeichniseintrag beschädigt");
            if (entry.section > 1)
                return fail(why, "unbekannter Abschnitt");
            // Only section 0 can be checked yet; the length that bounds section 1 comes from the
            // reset table and is applied at the end.
            if (entry.section == 0 && !inside(entry.offset, entry.length, size - dataOffset))
                return fail(why, "Objekt hinter dem Dateiende");
            entries.push_back(entry);
        }
    }

    // These point into entries, so they are set only after the vector has stopped growing.
    const Entry* control = nullptr;
    const Entry* content = nullptr;
    const Entry* reset = nullptr;
    bool compressed = false;
    for (const Entry& entry : entries) {
        // The three control objects are looked for in section 0 only, because they are read below
        // straight from the file at dataOffset plus their offset.
        if (entry.section == 1)
            compressed = true;
        else if (entry.name == controlDataName)
            control = &entry;
        else if (entry.name == contentName)
            content = &entry;
        else if (entry.name == resetTableName)
            reset = &entry;
    }
    // chmlib reads the compressed section only when all three are there, and
    // then trusts them.
    if (!control && !content && !reset) {
        if (compressed)
            return fail(why, "komprimierte Objekte ohne Steuerdaten");
        return true;
    }
    if (!control || !content || !reset)
        return fail(why, "Steuerdaten unvollständig");

    const unsigned char* lzxc = data + dataOffset + control->offset;
    // 0x18 bytes reach to the end of the last field read, the four bytes at 0x14.
    if (control->length < 0x18 || std::memcmp(lzxc + 4, "LZXC", 4) != 0)
        return fail(why, "LZXC-Steuerdaten fehlen");
    const std::uint32_t lzxVersion = le32(lzxc + 8);
    std::uint64_t resetInterval = le32(lzxc + 0x0C);
    std::uint64_t windowSize = le32(lzxc + 0x10);
    const std::uint64_t windowsPerReset = le32(lzxc + 0x14);
    // Version 2 counts both sizes in units of 0x8000 bytes, so a stored window of 2 means 65536;
    // version 1 stores bytes.
    if (lzxVersion == 2) {
        resetInterval *= 0x8000;
        windowSize *= 0x8000;
    } else if (lzxVersion != 1) {
        return fail(why, "unbekannte LZXC-Version");
    }
    // Allows 32 KiB to 2 MiB. This also keeps halfWindow from being zero in the divisions below.
    if (!isPowerOfTwo(windowSize) || windowSize < (1u << 15) || windowSize > (1u << 21))
        return fail(why, "LZX-Fenstergröße ungültig");
    const std::uint64_t halfWindow = windowSize / 2;
    // The interval must be a whole number of half windows: with a window of 0x10000, an interval
    // of 0x18000 is three halves and passes, 0x14000 does not.
    if (resetInterval == 0 || resetInterval % halfWindow != 0 || windowsPerReset == 0 ||
        resetInterval / halfWindow * windowsPerReset > 0xFFFF)
        return fail(why, "LZX-Rücksetzabstand ungültig");

    const unsigned char* table = data + dataOffset + reset->offset;
    if (reset->length < 0x28)
        return fail(why, "Rücksetztabelle zu kurz");
    const std::uint32_t blockCount = le32(table + 4);
    const std::uint32_t tableOffset = le32(table + 0x0C);
    const std::uint64_t uncompressedLength = le64(table + 0x10);
    const std::uint64_t compressedLength = le64(table + 0x18);
    const std::uint64_t blockLength = le64(table + 0x20);
    // tableOffset is tested before it is subtracted. Each block takes 8 bytes: a table object of
    // 0x48 bytes with offset 0x28 has room for four blocks.
    if (blockLength == 0 || blockLength > windowSize || tableOffset > reset->length ||
        std::uint64_t(blockCount) > (reset->length - tableOffset) / 8 || uncompressedLength > maxUncompressed ||
        compressedLength > content->length)
        return fail(why, "Rücksetztabelle ungültig");
    // The blocks together must cover the data: three blocks of 0x8000 hold 0x18000 bytes, so a
    // length of 0x18001 needs a fourth.
    if (std::uint64_t(blockCount) * blockLength < uncompressedLength)
        return fail(why, "Rücksetztabelle zu kurz für die Daten");
    std::uint64_t previous = 0;
    for (std::uint32_t block = 0; block < blockCount; ++block) {
        const std::uint64_t at = le64(table + tableOffset + std::uint64_t(block) * 8);
        // Block positions may repeat but not go back, and none may lie behind the compressed data.
        if (at < previous || at > compressedLength)
            return fail(why, "Rücksetztabelle ungeordnet");
        previous = at;
    }
    for (const Entry& entry : entries)
        if (entry.section == 1 && !inside(entry.offset, entry.length, uncompressedLength))
            return fail(why, "komprimiertes Objekt hinter dem Ende der Daten");
    return true;
}

namespace {

struct Listing {
    std::vector<chmUnitInfo> units;
};

// Called by chmlib for each unit. Units whose path does not start with a slash, such as the
// "::DataSpace" objects, are passed over, as are those beyond 100000; the enumeration itself goes
// on.
int collect(chmFile*, chmUnitInfo* unit, void* context)
{
    auto* listing = static_cast<Listing*>(context);
    if (unit->path[0] == '/' && listing->units.size() < 100000)
        listing->units.push_back(*unit);
    return CHM_ENUMERATOR_CONTINUE;
}

}  // namespace

// Each failure returns before the magic is written, so bundle is then empty. A single object that
// is too large or cannot be retrieved in full is left out, and the result is still true.
bool bundleArchive(const std::string& path, std::string& bundle, std::string* why)
{
    bundle.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail(why, "Datei fehlt");
    if (static_cast<std::uint64_t>(info.st_size) > maxFileSize)
        return fail(why, "Datei zu groß");
    std::string file;
    {
        std::ifstream in(path, std::ios::binary);
        file.resize(static_cast<std::size_t>(info.st_size));
        in.read(file.data(), static_cast<std::streamsize>(file.size()));
        // The size came from stat; a file that yields fewer bytes than that is refused.
        if (static_cast<std::size_t>(in.gcount()) != file.size())
            return fail(why, "Datei nicht lesbar");
    }
    if (!validArchive(reinterpret_cast<const unsigned char*>(file.data()), file.size(), why))
        return false;
    chmFile* handle = chm_open(path.c_str());
    if (!handle)
        return fail(why, "chmlib öffnet die Datei nicht");
    Listing listing;
    chm_enumerate(handle, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_SPECIAL | CHM_ENUMERATE_FILES, collect, &listing);
    bundle = helpBundleMagic;
    std::string bytes;
    for (chmUnitInfo& unit : listing.units) {
        // The object's own limit is tested first, which keeps the sum from wrapping. An object
        // that would exceed the total is skipped, not the rest: a smaller one later may still fit.
        if (unit.length > maxObjectSize || bundle.size() + unit.length > maxBundleSize)
            continue;
        bytes.assign(static_cast<std::size_t>(unit.length), '\0');
        // An empty object is not fetched but still gets its record, so its path reaches the
        // viewer.
        if (unit.length != 0 &&
            chm_retrieve_object(handle, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                static_cast<LONGINT64>(unit.length)) != static_cast<LONGINT64>(unit.length))
            continue;
        // strnlen stops at CHM_MAX_PATHLEN even if no zero byte ends the path earlier.
        appendHelpBundleRecord(bundle, std::string(unit.path, strnlen(unit.path, CHM_MAX_PATHLEN)), bytes);
    }
    // The loop leaves an object out with continue rather than return, so the handle is closed
    // after skipped objects too.
    chm_close(handle);
    return true;
}

}  // namespace help_archive
