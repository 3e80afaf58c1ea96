#pragma once

// Command ids of the viewer: the identity of a command in menus, keys,
// toolbar and context menu (the values are the program's resource ids).
namespace cmd {

inline constexpr int FirstBookmark = 32000;  // 32000 + i: i-th bookmark of the menu
inline constexpr int LastBookmark = 32100;

inline constexpr int Contents = 32788;
inline constexpr int Calculator = 32789;
inline constexpr int Print = 32790;
inline constexpr int FullTextSearch = 32791;
inline constexpr int Keywords = 32792;
inline constexpr int Back = 32793;
inline constexpr int Up = 32794;
inline constexpr int Previous = 32795;
inline constexpr int Next = 32796;
inline constexpr int Laws = 32797;         // categories of type "g"
inline constexpr int LawGazettes = 32798;  // categories of type "n"
inline constexpr int Help = 32800;
inline constexpr int SelectAll = 32801;
inline constexpr int Annotate = 32802;
inline constexpr int FindOnPage = 32827;
inline constexpr int DeleteBookmarks = 32829;
inline constexpr int AltRight = 32831;  // bound to Alt+Right, handled nowhere
inline constexpr int ShowTopicId = 32838;
inline constexpr int AddBookmark = 32839;
// Reading size of the view, in the menu "&Ansicht".
inline constexpr int ZoomIn = 32880;
inline constexpr int ZoomOut = 32881;
inline constexpr int ZoomOriginal = 32882;

inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileSave = 57603;
inline constexpr int FilePrint = 57607;
inline constexpr int Copy = 57634;
inline constexpr int Cut = 57635;
inline constexpr int Paste = 57637;
inline constexpr int Undo = 57643;
inline constexpr int About = 57664;
inline constexpr int Exit = 57665;
inline constexpr int NextPane = 57680;
inline constexpr int PreviousPane = 57681;
inline constexpr int ViewToolbar = 59392;

}  // namespace cmd
