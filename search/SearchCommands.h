#pragma once

#include <string>

class CMainFrame;
class CNormarisView;
class ContentDatabase;
class QWidget;

// Gives the frame its search commands: "&Volltextsuche", "&Stichworte",
// "&Gesetze" and "&BGBI/LGBI". Call once the frame exists.
void InstallSearchCommands(CMainFrame* frame);

// The commands themselves, owned by `owner`, showing the chosen topic in `view`.
void OpenFullTextSearch(ContentDatabase& database, CNormarisView* view, QWidget* owner);
void RunKeywordSearch(ContentDatabase& database, CNormarisView* view, QWidget* owner);
void RunCategorySearch(ContentDatabase& database, CNormarisView* view, QWidget* owner,
                       const std::string& categoryType);
