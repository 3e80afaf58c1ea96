/*
 * Connects the frame's search commands to their dialogs and carries the chosen topic into the
 * view. Full-text search opens a window and returns at once, while the keyword and category
 * searches run two modal dialogs in turn, one to pick a word or category and one to pick a topic
 * from it. Cancelling either dialog ends the command without navigating.
 */
#include "search/SearchCommands.h"

#include <memory>

#include "search/DialogSupport.h"
#include "search/FulltextDlg2.h"
#include "search/TopicListDlg.h"
#include "search/WordsDlg.h"
#include "services/AppFunctions.h"
#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisView.h"

void OpenFullTextSearch(ContentDatabase& database, CNormarisView* view, QWidget* owner)
{
    // show() does not wait for the window to close, so the window lives on the heap to outlast
    // this call.
    auto* window = new FulltextDlg2(database, view, owner);
    window->show();
    window->raise();
    window->activateWindow();
}

void RunKeywordSearch(ContentDatabase& database, CNormarisView* view, QWidget* owner)
{
    CKeywordsDlg words(database, owner);
    if (words.exec() != QDialog::Accepted)
        return;
    // Marked on the next topic page, whichever way it is opened.
    view->AddHighlightTerm(words.chosenText());
    CKeywordTopicsDlg topics(database, words.chosenId(), owner);
    if (topics.exec() != QDialog::Accepted)
        return;
    view->NavigateToTopic(topics.GetSelectedTextID());
    view->TakeReadingFocus();
}

void RunCategorySearch(ContentDatabase& database, CNormarisView* view, QWidget* owner,
                       const std::string& categoryType)
{
    CCategories categories(database, categoryType, owner);
    if (categories.exec() != QDialog::Accepted)
        return;
    // The try covers building the topic list as well as the navigation, so a DataNotFoundException
    // from either ends in the message box.
    try {
        const int id = categories.chosenCategoryId();
        // -1 stands for every category of the type.
        CCategoryItemDlg topics(database, id, id == CCategories::allCategories ? categoryType : std::string(), owner);
        if (topics.exec() != QDialog::Accepted)
            return;
        view->NavigateToTopic(topics.GetSelectedTextID());
        view->TakeReadingFocus();
    } catch (const DataNotFoundException&) {
        searchui::showBox(owner, "Das angeforderte Topic konnte nicht gefunden werden", "Fehler", BoxIcon::Error);
    }
}

void InstallSearchCommands(CMainFrame* frame)
{
    // The view is fetched once and captured, so the handlers keep using this one; the database is
    // asked for anew on each run.
    CNormarisView* view = frame->GetActiveView();
    frame->SetCommandHandler(cmd::FullTextSearch, [frame, view] { OpenFullTextSearch(GetDatabase(), view, frame); });
    frame->SetCommandHandler(cmd::Keywords, [frame, view] { RunKeywordSearch(GetDatabase(), view, frame); });
    frame->SetCommandHandler(cmd::Laws, [frame, view] { RunCategorySearch(GetDatabase(), view, frame, "g"); });
    frame->SetCommandHandler(cmd::LawGazettes,
                             [frame, view] { RunCategorySearch(GetDatabase(), view, frame, "n"); });
}
