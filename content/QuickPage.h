#pragma once

// The result page of the quick search, a page of the content scheme like a
// topic: "normaris://topic/suche/<page>/<order>/<scope>/<from>/<text>", so
// that the view records it in its history and prints it. Text ids cannot
// hold a "/", so no topic is ever taken for it. The parts are escaped as
// "~XX" (hex) for every byte but letters and digits, so that nothing the
// browser decodes ("%", "?", "#", blanks) reaches the URL parser; <scope>
// and <from> are text ids or "-".
//
// Texts are program text (Windows-1252); the page is UTF-8.

#include <optional>
#include <string>
#include <vector>

#include "search/QuickSearch.h"

class ByteSink;

struct QuickPageRequest {
    std::string text;    // as typed
    int page = 0;        // 0-based
    bool titleOrder = false;
    std::string scope;   // text id: this statute only
    std::string from;    // text id of the page the search started on: offers "nur in dieser Vorschrift"
};

inline constexpr const char* quickPagePrefix = "suche/";

bool isQuickPageArgument(const std::string& argument);
std::string quickPageArgument(const QuickPageRequest& request);
// Nothing for an argument that is not one (or is malformed).
std::optional<QuickPageRequest> parseQuickPageArgument(const std::string& argument);
// "normaris://topic/" + the argument.
std::string quickPageUrl(const QuickPageRequest& request);

// The words an opened hit marks (program text).
std::vector<std::string> quickPageMarks(const std::string& argument);

// The whole page. Throws CppSQLite3Exception (an interrupt included).
void WriteQuickPage(search::QuickSearch& engine, const QuickPageRequest& request, ByteSink& out);
