/*
 * Derives the ids by which statutes, their sections and the index pages are addressed. A folder
 * name is reduced to lower-case letters, digits, "_" and "-", and shortened with a hash where it
 * is too long or already taken; the result then prefixes the ids of the sections. Nothing is kept
 * between calls, so the same folders in the same order give the same ids.
 */
#include "tools/import/Ids.h"

#include <cstdint>
#include <unordered_set>

#include "store/Settings.h"
#include "tools/import/TextUtil.h"

namespace normaris::import {

namespace {

std::uint32_t fnv1a(std::string_view text, std::uint32_t seed) {
    std::uint32_t hash = 2166136261u ^ seed;
    for (char c : text) {
        // The cast keeps a byte above 127 from being sign-extended, which would change the upper
        // bits of the hash where char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string base36(std::uint32_t value, std::size_t digits) {
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out(digits, '0');
    for (std::size_t i = digits; i-- > 0;) {
        out[i] = alphabet[value % 36];
        value /= 36;
    }
    return out;
}

constexpr std::size_t maxIdLength = 20;

}  // namespace

std::string statuteId(std::string_view slug, int attempt) {
    std::string clean;
    for (char c : asciiLower(slug))
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            clean += c;
    if (clean.empty())
        clean = "x";
    // Such an id would be read as a PDF or program link.
    if (startsWith(clean, "pdf") || startsWith(clean, "execute") || startsWith(clean, "index-"))
        clean = "_" + clean;
    if (attempt == 0 && clean.size() <= maxPrefixLength)
        return clean;
    // The hash covers the raw slug, so names that differ only in characters dropped above can
    // still part. Three base-36 digits have 46656 values: a clash stays possible, and
    // assignStatuteIds has to test each result.
    return clean.substr(0, maxPrefixLength - 3) + base36(fnv1a(slug, static_cast<std::uint32_t>(attempt)), 3);
}

std::vector<std::string> assignStatuteIds(const std::vector<std::string>& folders) {
    std::unordered_set<std::string> used = {startTopicId};
    for (char c = 'a'; c <= 'z'; ++c)
        used.insert(letterId(c));
    used.insert(letterId('0'));
    std::vector<std::string> ids;
    ids.reserve(folders.size());
    for (const std::string& folder : folders) {
        std::string id;
        for (int attempt = 0; id.empty() || used.count(id); ++attempt)
            id = statuteId(folder, attempt);
        used.insert(id);
        ids.push_back(std::move(id));
    }
    return ids;
}

std::vector<std::string> sectionIds(const StatuteFile& file, const std::string& statute) {
    std::vector<std::string> ids;
    ids.reserve(file.sections.size());
    std::unordered_set<std::string> used;
    for (std::size_t i = 0; i < file.sections.size(); ++i) {
        const std::string& key = file.sections[i].designation.key;
        std::string id;
        if (!key.empty()) {
            id = statute + "." + key;
            for (int n = 2; used.count(id) != 0; ++n)
                id = statute + "." + key + "_" + std::to_string(n);
        }
        if (id.empty() || id.size() > maxIdLength)
            id = statute + ".h" + std::to_string(i + 1);
        // A 14-character statute id and ".h" leave four places: position 9999 still fits in
        // decimal, 10000 becomes "07ps".
        if (id.size() > maxIdLength)
            id = statute + ".h" + base36(static_cast<std::uint32_t>(i + 1), 4);
        used.insert(id);
        ids.push_back(std::move(id));
    }
    return ids;
}

std::string letterId(char letter) {
    std::string id = "index-";
    id += text::toLower(letter);
    return id;
}

std::string letterLabel(char letter) {
    if (letter >= 'a' && letter <= 'z')
        return std::string(1, static_cast<char>(letter - 'a' + 'A'));
    // The literal is split because a 9 straight after \x93 would be read as part of the hex
    // escape.
    return "0\xE2\x80\x93" "9";
}

}  // namespace normaris::import
