#pragma once

// The quick search's small index of titles: for each topic its own title and
// the titles of the topics above it in its print group (the headings of its
// statute), so that abbreviations and headings are searchable though the
// full-text table holds the visible text only. Internal to LibraryWriter.

#include <sqlite3.h>

namespace normaris::build {

// Creates and fills table `quicktitles` from topics, navigation and
// printgroup as they stand, and the small tables beside it: the topics'
// groups (`quicktopics`), the citations (`quickcitations`) and the keyword
// list's order (`keywordorder`). Throws SqliteError.
void writeTitleIndex(sqlite3* db);

}  // namespace normaris::build
