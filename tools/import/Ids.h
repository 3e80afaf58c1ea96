#pragma once

// Text ids of the imported topics. They must be stable from one import to the
// next (bookmarks and annotations name topics by id), so they are made from
// what identifies a topic in the source, never from counters over the whole
// corpus:
//
//   statute overview      its slug ("betrsichv_2015"), or for a slug longer
//                         than 14 characters its first 11 and a hash
//   heading               statute id, ".", the heading's number ("p18" for
//                         § 18, "anl1" for Anlage 1, "ab2" for Abschnitt 2);
//                         a number used twice gets "_2", "_3"; a heading
//                         without number, or whose id would be longer than
//                         20 characters, is "h" and its position
//   letter of the index   "index-a" ... "index-z"

#include <string>
#include <string_view>
#include <vector>

#include "tools/import/StatuteFile.h"

namespace normaris::import {

inline constexpr std::size_t maxPrefixLength = 14;

// Id of a statute's overview; `attempt` > 0 gives the alternatives used when
// two slugs meet in the same id.
std::string statuteId(std::string_view slug, int attempt = 0);

// Overview ids of all statutes, from their folder names in import order: a
// clash is resolved the same way on every import of the same corpus. The ids
// of the contents pages are never given out.
std::vector<std::string> assignStatuteIds(const std::vector<std::string>& folders);

// Ids of a statute's sections, in order, given its overview id.
std::vector<std::string> sectionIds(const StatuteFile& file, const std::string& statute);

// Id of the index page of a first letter ('0' for digits and the rest).
std::string letterId(char letter);
// How that letter is shown: "A" ... "Z", "0–9".
std::string letterLabel(char letter);

}  // namespace normaris::import
