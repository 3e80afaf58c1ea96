#pragma once

// What a library records of its edition and of the edition before it (tables
// edition_info and edition_changes, written by `normaris-build import
// --previous`), and which library and edition each of the user's notes was
// written in (table note_editions of prefs.dat, beside the tables ann and
// bookmarks, which stay as they are). A library or a prefs.dat without these
// tables reads as before: no changes, every note everywhere.

#include <string>
#include <vector>

#include "store/ContentDatabase.h"

enum class EditionStatus { Unchanged, New, Changed, Gone };

struct EditionChange {
    EditionStatus status = EditionStatus::Unchanged;
    std::string statute;       // overview text id of its statute
    std::string earlierTitle;  // UTF-8; changed and gone topics
};

// The library's identity: the same for every edition of one library. Its
// recorded one, else its version text without the edition: without a
// trailing ", Stand …", "(…)" and numbers ("Demobibliothek 2026.1" ->
// "Demobibliothek", "Deutsches Bundesrecht (6306 Vorschriften)" -> "Deutsches
// Bundesrecht").
std::string libraryIdentity(ContentDatabase& db);
std::string identityOfVersion(const std::string& version);
// The earlier edition's version text (UTF-8); empty when none is recorded.
std::string previousEdition(ContentDatabase& db);
bool hasEditionChanges(ContentDatabase& db);
// What tells this edition from every other: recorded at import, else the
// version text. Notes and editions_seen record it.
std::string editionStamp(ContentDatabase& db);

EditionChange editionChange(ContentDatabase& db, const std::string& textId);
// The earlier wording of a changed or gone topic (UTF-8 fragment and title);
// false when the library keeps none.
bool fetchEarlierTopic(ContentDatabase& db, const std::string& textId, std::string& html, std::string& title);

// Every recorded change, by statute and then text id; titles UTF-8 (the
// current one, or the earlier one for gone topics).
struct EditionChangeRow {
    std::string textId;
    EditionStatus status;
    std::string statute;
    std::string title;
};
std::vector<EditionChangeRow> listEditionChanges(ContentDatabase& db);

// Notes. kind: "ann" or "bookmark".
struct NoteEdition {
    bool recorded = false;
    std::string library;
    std::string edition;  // editionStamp of the edition it was written in
};
NoteEdition noteEdition(ContentDatabase& db, const char* kind, const std::string& textId);
// Records the note as written now, in this library and edition.
void recordNoteEdition(ContentDatabase& db, const char* kind, const std::string& textId);
// A note shows in this library when it was written here or has no record.
bool noteBelongsHere(ContentDatabase& db, const char* kind, const std::string& textId);

// The user's notes of this library (bookmarks and annotations) whose topics
// changed or are gone in this edition since they were written.
struct NotesAffected {
    int changed = 0;
    int gone = 0;
};
NotesAffected notesOnChangedTopics(ContentDatabase& db);
struct AffectedNote {
    const char* kind;    // "ann" or "bookmark"
    std::string textId;
    std::string title;   // the bookmark's title (program text); empty for an annotation
    EditionStatus status;
};
std::vector<AffectedNote> affectedNotes(ContentDatabase& db);

// Before a note of this library replaces the note another library keeps under
// the same text id (prefs.dat holds one per text id), the other one is copied
// to the table notes_set_aside, so that no note is ever lost.
void setAsideOtherLibrarysNote(ContentDatabase& db, const char* kind, const std::string& textId);

// A bookmark's or annotation's title as the lists show it (program text):
// marked when its topic is gone in this edition.
std::string noteListTitle(ContentDatabase& db, const std::string& textId, const std::string& title);
inline constexpr const char* goneMark = " (in dieser Ausgabe entfallen)";

// True once per edition of a library: on the first start with it. Records
// in prefs.dat (table editions_seen) that it was.
bool firstStartWithEdition(ContentDatabase& db);
