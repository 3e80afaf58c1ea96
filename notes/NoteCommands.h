#pragma once

class CMainFrame;

// The most bookmarks the add command allows.
inline constexpr int maxBookmarks = 32;

// Gives the frame's bookmark and annotation commands their handlers (adding
// and deleting bookmarks, the bookmark entries of the menu, the annotation
// dialog) and reads the document's bookmarks. Runs once the frame exists.
void InstallNoteCommands(CMainFrame* frame);
