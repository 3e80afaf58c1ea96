#pragma once

#include <string>

#include "store/ContentDatabase.h"

// Assembly of the three HTML documents around stored topic fragments. Each
// appends to out and lets the store's exceptions pass (DataNotFoundException
// for an unknown topic or an empty print group, DatabaseException,
// CppSQLite3Exception); what was appended before the failure stays in out.
// Titles and fragments are copied byte for byte (UTF-8), nothing escaped.

// The page of the main view: frame with title, style sheets and scripts,
// the annotation marker when the topic has a non-empty annotation, the
// fragment and "</body></html>".
void WriteTopicPage(ContentDatabase& db, const std::string& topicTextId, ByteSink& out);

// The reduced page shown in the view's popups: no title, no marker.
void WritePopupPage(ContentDatabase& db, const std::string& topicTextId, ByteSink& out);

// Every topic of the print groups holding the topic, in topicID order,
// each followed by "<p><hr/></p>"; hidden on screen, shown when printed.
void WritePrintAllPage(ContentDatabase& db, const std::string& topicTextId, ByteSink& out);

// The fixed pieces, exposed for tests and tools.
namespace page {
extern const char* const topicHead;        // contains one "%s" for the title
extern const char* const popupHead;
extern const char* const printAllHead;
extern const char* const annotationMarker;
extern const char* const topicTail;        // "</body></html>"
extern const char* const printAllTail;     // "</body></html>\n"
extern const char* const printAllSeparator;  // "<p><hr/></p>"
}  // namespace page
