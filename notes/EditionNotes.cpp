/*
 * Counts the user's notes on topics that a new edition changed or dropped, and reports them in one
 * box. The counts come from the database, the first-start check ends the function early on other
 * starts, and a database error ends it without a message.
 */
#include "notes/EditionNotes.h"

#include <string>

#include "app/AppFunctions.h"
#include "store/Editions.h"
#include "store/MessageBox.h"
#include "text/Encoding.h"

void TellAboutNewEdition(QWidget* owner)
{
    ContentDatabase& db = GetDatabase();
    try {
        if (!firstStartWithEdition(db))
            return;
        const NotesAffected affected = notesOnChangedTopics(db);
        if (affected.changed + affected.gone == 0)
            return;
        std::string text = "Diese Bibliothek ist eine neue Ausgabe: " + db.dataVersion() + ".\n\n";
        // Picks the German verb by number: 1 gives "1 Ihrer Notizen steht", 3 gives "3 Ihrer
        // Notizen stehen". A count of zero gets no sentence.
        auto count = [](int n) { return std::to_string(n) + (n == 1 ? " Ihrer Notizen steht" : " Ihrer Notizen stehen"); };
        if (affected.changed > 0)
            text += count(affected.changed) + " bei Vorschriften, deren Text sich geändert hat.\n";
        if (affected.gone > 0)
            text += count(affected.gone) +
                    " bei Vorschriften, die in dieser Ausgabe entfallen sind; sie zeigen den bisherigen Wortlaut.\n";
        text += "\nWas sich geändert hat, zeigt \"Suche\" > \"Änderungen dieser Ausgabe\".";
        messageBox(ansi(text.c_str()), ansi("Neue Ausgabe"), BoxIcon::Information, BoxButtons::Ok, owner);
    } catch (const CppSQLite3Exception&) {
        // prefs.dat busy or damaged: the box is a courtesy, the next start tries again.
    }
}
