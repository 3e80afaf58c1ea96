#pragma once

#include <string>
#include <vector>

#include "store/ContentDatabase.h"

// What an edition changed, as pages: the notice above a changed, new or gone
// topic, the synopsis of a changed topic (earlier and current wording side by
// side, on narrow windows one below the other, deletions and insertions
// marked word by word) and the list of all changes of the edition. Texts are
// UTF-8; a library that records no changes gets no notice.

// Appends the notice for the topic: nothing when it is unchanged. `earlier`:
// the page shows the earlier wording of a topic the edition dropped.
// `annotated`: the topic carries an annotation of the user's.
void WriteEditionNotice(ContentDatabase& db, const std::string& topicTextId, bool earlier, bool annotated,
                        ByteSink& out);

// normaris://changes/<id>. DataNotFoundException when the library keeps no
// earlier wording of the topic.
void WriteSynopsisPage(ContentDatabase& db, const std::string& topicTextId, ByteSink& out);

// normaris://changes/: every changed statute with its changed, new and gone
// units, linked.
void WriteChangesPage(ContentDatabase& db, ByteSink& out);

// The visible text of a fragment in blocks (paragraphs, headings, list items,
// table cells), tags left out, entities decoded, the page's head line skipped.
std::vector<std::string> textBlocks(const std::string& html);

// The rows of the synopsis table for two fragments.
std::string synopsisRows(const std::string& earlierHtml, const std::string& currentHtml);
