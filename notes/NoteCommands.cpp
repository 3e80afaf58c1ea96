/*
 * Connects the frame's note commands to the dialogs and to page navigation. InstallNoteCommands
 * registers the handlers, which look up the document, view and current topic when the command
 * runs, not when it is installed. The handlers keep the frame as a plain pointer, so it must
 * outlive them.
 */
#include "notes/NoteCommands.h"

#include <cstddef>

#include "notes/Ann.h"
#include "notes/BookmarkDlg.h"
#include "notes/BookmarkListDlg.h"
#include "notes/NotesSupport.h"
#include "store/Exceptions.h"
#include "store/MessageBox.h"
#include "text/Encoding.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisView.h"

namespace {

void addBookmark(CMainFrame* frame)
{
    CNormarisDoc* document = frame->GetDocument();
    // The copy counts, so at the limit even a new title for a bookmarked
    // topic is refused.
    if (document->m_bookmarks.size() >= static_cast<std::size_t>(maxBookmarks)) {
        messageBox(ansi("Es können maximal 32 Lesezeichen erstellt werden!"), "Normaris", BoxIcon::Warning,
                   BoxButtons::Ok, frame->GetActiveView());
        return;
    }
    // runModal deletes the dialog once it has closed.
    notes::runModal(new CBookmarkDlg(document->m_currentTopic, document, frame));
}

void openBookmark(CMainFrame* frame, int id)
{
    CNormarisDoc* document = frame->GetDocument();
    CNormarisView* view = frame->GetActiveView();
    // The first menu entry is index 0, the third index 2. An id below FirstBookmark would wrap to
    // a huge unsigned value, so the one comparison below rejects both ends.
    const std::size_t index = static_cast<std::size_t>(id - cmd::FirstBookmark);
    if (index >= document->m_bookmarks.size())
        return;
    try {
        view->NavigateToTopic(document->m_bookmarks[index].textId);
        view->TakeReadingFocus();
    } catch (const DataNotFoundException&) {
        messageBox("Das Thema ist in der Datenbank nicht mehr vorhanden", "Fehler", BoxIcon::Error, BoxButtons::Ok,
                   view);
    }
}

}  // namespace

void InstallNoteCommands(CMainFrame* frame)
{
    frame->SetCommandHandler(cmd::AddBookmark, [frame] { addBookmark(frame); });
    frame->SetCommandHandler(cmd::DeleteBookmarks, [frame] {
        // The list is built inside the callback because its constructor reads the database:
        // openReading reports a database failure there and shows no dialog.
        notes::openReading([frame] {
            auto* list = new CBookmarkListDlg(frame->GetDocument(), frame);
            list->setOpener([frame](const std::string& textId) {
                CNormarisView* view = frame->GetActiveView();
                view->NavigateToTopic(textId);
                view->TakeReadingFocus();
            });
            return list;
        });
    });
    // The id is captured by value, so each handler keeps its own number after the loop has moved
    // on.
    for (int id = cmd::FirstBookmark; id <= cmd::LastBookmark; ++id)
        frame->SetCommandHandler(id, [frame, id] { openBookmark(frame, id); });
    frame->SetCommandHandler(cmd::Annotate, [frame] {
        notes::openReading(
            [frame] { return new CAnn(frame->GetDocument()->m_currentTopic, frame->GetActiveView(), frame); });
    });
    frame->GetDocument()->ReloadBookmarks();
}
