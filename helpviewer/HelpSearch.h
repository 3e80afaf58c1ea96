#pragma once

// Finding words in the help pages. They are few and short, so every search
// reads them all and scans their text.

#include <QString>

#include <functional>
#include <string>
#include <vector>

// A page to search: its object path in the help file ("/Normaris_rtf/voll.htm")
// and the name the contents give it.
struct HelpPageRef {
    std::string path;
    QString name;
};

// Reads a page's bytes; false when it cannot be had. Where the pages come
// from is the caller's business.
using HelpPageReader = std::function<bool(const std::string& path, std::string& bytes)>;

struct HelpHit {
    std::string path;
    QString name;
    QString excerpt;  // the text around the first word found
};

// The pages whose visible text holds every word of the query, in the order
// given, ignoring case; an empty query finds nothing.
std::vector<HelpHit> searchHelpPages(const std::vector<HelpPageRef>& pages, const HelpPageReader& read,
                                     const QString& query);

// A text of the help file: UTF-8 as our compiler writes it; older archives
// carry Windows-1252.
QString helpFileText(const std::string& bytes);

// The visible text of a help page (HTML, UTF-8 or Windows-1252).
QString helpPageText(const std::string& bytes);
