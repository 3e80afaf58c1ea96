/*
 * Turns each menu item, context menu entry, key and toolbar button into a call of OnCommand with a
 * numeric id. Constant tables pair the ids with captions or keys, and the create functions make Qt
 * objects from them that carry their id as a property. registerCommands fills m_commands with a
 * handler and an optional enabler per id; UpdateCommandUI reads the ids back from the objects and
 * enables or greys them. The constructor's order matters: view, find bar and zoom come before the
 * handlers that use them, and the menus come before the toolbar. Bookmark entries are rebuilt from
 * the document's list.
 */
#include "viewer/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

#include <algorithm>
#include <initializer_list>

#include "app/AppFunctions.h"
#include "content/qt/ContentSchemes.h"
#include "store/ContentDatabase.h"
#include "store/Editions.h"
#include "store/MessageBox.h"
#include "text/QtText.h"
#include "viewer/Commands.h"
#include "viewer/FindBar.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisView.h"
#include "viewer/NormarisWebPage.h"
#include "viewer/Printing.h"
#include "viewer/Zoom.h"

namespace {

// Actions and buttons carry their command id under this property. An object without it yields an
// invalid variant, whose toInt() is 0, so id 0 must stay reserved for "no command".
const char* const commandProperty = "normarisCommand";

// Shared by the menu bar, context menu and toolbar tables. Only the two menu builders treat id 0
// as a separator; createToolBar would make a button of it.
struct Item {
    int id;  // 0: separator
    const char* text;
};

// The initializer_list only refers to its entries and does not own them. That works here because
// the table is a namespace constant whose lists live as long as it does.
struct Popup {
    const char* title;
    std::initializer_list<Item> items;
};

// The menu bar; "\t" parts show the key at the right of the item.
const Popup menuBarItems[] = {
    {"&Datei", {{cmd::Contents, "&Inhalt \tStrg+I"}, {cmd::Print, "&Drucken...\tStrg+P"}, {0, nullptr},
                {cmd::Exit, "&Beenden"}}},
    {"&Bearbeiten", {{cmd::SelectAll, "Alles markieren\tStrg+A"}, {cmd::Copy, "&Kopieren\tStrg+C"}, {0, nullptr},
                     {cmd::Annotate, "&Anmerken..."}}},
    {"&Suche", {{cmd::FindOnPage, "&Auf aktueller Seite\tStrg+F"}, {cmd::Keywords, "&Stichworte"},
                {cmd::FullTextSearch, "&Volltextsuche"}, {0, nullptr}, {cmd::Laws, "&Gesetze"},
                {cmd::LawGazettes, "&BGBI/LGBI"}, {0, nullptr}, {cmd::EditionChanges, "&Änderungen dieser Ausgabe"}}},
    {"&Navigation", {{cmd::Contents, "&Inhalt \tStrg+I"}, {cmd::Back, "&Zurück\tAlt+Links"},
                     {cmd::Up, "&Obere Ebene\tStrg+Oben"}, {cmd::Previous, "<<\tStrg+Links"},
                     {cmd::Next, ">>\tStrg+Rechts"}, {0, nullptr}, {cmd::ShowTopicId, "Aktuelle &Topic-ID anzeigen"}}},
    {"&Lesezeichen", {{cmd::AddBookmark, "Hinzufügen..."}, {cmd::DeleteBookmarks, "Löschen..."}, {0, nullptr}}},
    {"&Ansicht", {{cmd::ViewToolbar, "&Symbolleiste"}, {0, nullptr}, {cmd::ZoomIn, "Vergrößern\tStrg++"},
                  {cmd::ZoomOut, "Verkleinern\tStrg+-"}, {cmd::ZoomOriginal, "Originalgröße\tStrg+0"}}},
    {"&Hilfe", {{cmd::Help, "Hilfe"}, {cmd::About, "&Info über Normaris..."}}},
};

// These ids also occur in the menu bar, so both places share one handler and one state.
const Item contextMenuItems[] = {
    {cmd::Annotate, "Anmerken..."}, {cmd::AddBookmark, "Lesezeichen hinzufügen"}, {0, nullptr},
    {cmd::SelectAll, "Alles markieren"}, {cmd::Copy, "Kopieren"}, {0, nullptr},
    {cmd::Print, "Ausdruck..."},
};

// A key given without a modifier means the bare key: Key_Z here is plain Z, not Ctrl+Z.
struct Key {
    QKeyCombination key;
    int id;
};

// The key table, in its order.
const Key keyTable[] = {
    {QKeyCombination(Qt::Key_F6), cmd::NextPane},
    {QKeyCombination(Qt::Key_Z), cmd::Back},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_C), cmd::Copy},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Insert), cmd::Copy},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_X), cmd::Cut},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_V), cmd::Paste},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Z), cmd::Undo},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_N), cmd::FileNew},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_O), cmd::FileOpen},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_S), cmd::FileSave},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_I), cmd::Contents},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Right), cmd::Next},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Left), cmd::Previous},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_P), cmd::Print},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Up), cmd::Up},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Right), cmd::AltRight},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Backspace), cmd::Undo},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Left), cmd::Back},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete), cmd::Cut},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert), cmd::Paste},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_F6), cmd::PreviousPane},
};

// Read twice: registerCommands takes the handlers from it and createAccelerators the keys, so a
// new row gets both.
struct ZoomCommand {
    int id;
    zoom::Step step;
};

const ZoomCommand zoomCommands[] = {
    {cmd::ZoomIn, zoom::Step::In}, {cmd::ZoomOut, zoom::Step::Out}, {cmd::ZoomOriginal, zoom::Step::Original}};

// Left to right. Calculator stands in no menu and has no key, so its button is the way to it.
const Item toolbarButtons[] = {
    {cmd::Contents, "Inhalt"},         {cmd::Print, "Ausdruck"},   {cmd::FullTextSearch, "Volltextsuche"},
    {cmd::Keywords, "Stichworte"},     {cmd::Back, "Zurück"},      {cmd::Up, "Obere Ebene"},
    {cmd::Previous, "<<"},             {cmd::Next, ">>"},          {cmd::Laws, "Gesetze"},
    {cmd::LawGazettes, "BGBI/LGBI"},   {cmd::Calculator, "Rechner"}, {cmd::Help, "NormHelp"},
    {cmd::Exit, "Beenden"},
};

// Desktop calculators, in the order they are looked for.
const char* const calculators[] = {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk",
                                   "xcalc"};

// inherits() compares class names up the whole inheritance chain, so subclasses of these fields
// count too. Without a focused widget the pointer is null and the answer is false.
bool isTextField(const QWidget* widget)
{
    return widget && (widget->inherits("QLineEdit") || widget->inherits("QTextEdit") ||
                      widget->inherits("QPlainTextEdit") || widget->inherits("QAbstractSpinBox"));
}

}  // namespace

CMainFrame* CMainFrame::Create()
{
    // For an unregistered scheme Qt returns an empty one, so the name comparison detects it. Qt
    // wants custom schemes registered before the application object exists, which is too late to
    // make up for here.
    if (QWebEngineUrlScheme::schemeByName(QByteArrayLiteral("normaris")).name() != "normaris") {
        messageBox("Protokoll konnte nicht registriert werden", "Fehler", BoxIcon::Error, BoxButtons::Ok, nullptr);
        return nullptr;
    }
    return new CMainFrame();
}

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("mainFrame"));
    // Closing only hides the window. The object and the pointers handed out by its getters stay
    // valid until the owner of Create()'s result deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    std::string title = "Normaris - ";
    // The version is only decoration: if the database cannot be opened, the title stays "Normaris
    // - " and the window is still built.
    try {
        title += GetDatabase().dataVersion();
    } catch (...) {
    }
    setWindowTitle(QString::fromUtf8(title));

    m_profile = new QWebEngineProfile(this);
    // Cache and cookies are kept in memory and end with the profile.
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // The schemes get a function instead of a database pointer. It turns a failing GetDatabase()
    // into null, so no exception passes into the code that calls it.
    m_schemes = installContentSchemes(m_profile, []() -> ContentDatabase* {
        try {
            return &GetDatabase();
        } catch (...) {
            return nullptr;
        }
    });
    m_schemes->setOwnerWindow(this);

    // Made before the view, which takes the document and the profile. Both are children of the
    // window and are deleted only after the destructor's body has removed the view.
    m_document = new CNormarisDoc(this);
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new CNormarisView(m_document, m_profile, client);
    m_view->setObjectName(QStringLiteral("view"));
    m_findBar = new CFindBar(m_view, client);
    m_zoom = new CViewZoom(m_view, QStringLiteral("view/zoom"));
    // Stretch 1 gives the view all spare height; the find bar below it keeps its own.
    layout->addWidget(m_view, 1);
    layout->addWidget(m_findBar);
    setCentralWidget(client);

    // The handlers copy the view and zoom pointers, so both must be set by now. createMenus sets
    // m_toolbarToggle while m_toolBar is still null, so UpdateCommandUI must not run until
    // createToolBar is done. The context menu has to exist before it is handed to the view below.
    registerCommands();
    createMenus();
    createToolBar();
    createAccelerators();
    createContextMenu();

    // The view gets a function that runs commands by id, so its requests pass the same enabled
    // check as menus and keys.
    m_view->SetCommandRunner([this](int id) { OnCommand(id); });
    m_view->SetContextMenu(m_contextMenu);
    // The browser's own keys for find and select all, which the menu shows.
    auto* find = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_F), m_view);
    // Ctrl+F works only while the focus is in the view or one of its child widgets.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { OnCommand(cmd::FindOnPage); });

    connect(m_view, &CNormarisView::navigationStateChanged, this, &CMainFrame::UpdateCommandUI);
    connect(m_document, &CNormarisDoc::bookmarksChanged, this, &CMainFrame::RebuildBookmarkMenu);
    // Sets the first states; without it the buttons would look enabled until some later event
    // refreshed them.
    UpdateCommandUI();
}

CMainFrame::~CMainFrame()
{
    // Pages must be gone before their profile.
    delete m_findBar;
    m_findBar = nullptr;
    m_zoom = nullptr;  // the view's
    // Deleted by hand because the base class removes the window's children only after this body,
    // and the profile, created earlier, would then go before the view. The find bar was built on
    // the view and therefore goes first.
    delete m_view;
    m_view = nullptr;
}

// -------------------------------------------------------------- commands

void CMainFrame::registerCommands()
{
    // Copied into the handlers by value, so m_view must not be replaced while they are registered.
    CNormarisView* view = m_view;
    // Commands registered without an enabler, like this one, are always enabled; Back and its
    // neighbours ask the view each time.
    SetCommandHandler(cmd::Contents, [view] { view->OnContents(); });
    SetCommandHandler(cmd::Back, [view] { view->OnBack(); }, [view] { return view->CanGoBack(); });
    SetCommandHandler(cmd::Up, [view] { view->OnUp(); }, [view] { return view->CanGoUp(); });
    SetCommandHandler(cmd::Previous, [view] { view->OnPrevious(); }, [view] { return view->CanGoPrevious(); });
    SetCommandHandler(cmd::Next, [view] { view->OnNext(); }, [view] { return view->CanGoNext(); });
    // Takes the same path as the window's close button, including the close event.
    SetCommandHandler(cmd::Exit, [this] { close(); });
    SetCommandHandler(cmd::SelectAll, [view] { view->triggerPageAction(QWebEnginePage::SelectAll); });
    SetCommandHandler(cmd::Copy, [view] { view->triggerPageAction(QWebEnginePage::Copy); },
                      [view] { return view->hasSelection(); });
    // For Cut and Paste the browser's own action knows whether the focused part of the page allows
    // them, so its state is used.
    SetCommandHandler(cmd::Cut, [view] { view->triggerPageAction(QWebEnginePage::Cut); },
                      [view] { return view->pageAction(QWebEnginePage::Cut)->isEnabled(); });
    SetCommandHandler(cmd::Paste, [view] { view->triggerPageAction(QWebEnginePage::Paste); },
                      [view] { return view->pageAction(QWebEnginePage::Paste)->isEnabled(); });
    SetCommandHandler(cmd::FindOnPage, [this] { m_findBar->open(); });
    SetCommandHandler(cmd::ShowTopicId, [this, view] {
        messageBox(m_document->m_currentTopic, "Aktuelle Topic-ID", BoxIcon::Information, BoxButtons::Ok, view);
    });
    SetCommandHandler(cmd::Help, [view] { OpenHelp(view, std::string()); });
    SetCommandHandler(cmd::Print, [view] { OnPrintCommand(*view); });
    SetCommandHandler(cmd::FilePrint, [view] { view->PrintCurrentPage(); });
    SetCommandHandler(cmd::Calculator, [this] { startCalculator(); });
    SetCommandHandler(cmd::ViewToolbar, [this] { m_toolBar->setVisible(!m_toolBar->isVisible()); });
    CViewZoom* viewZoom = m_zoom;
    for (const ZoomCommand& command : zoomCommands) {
        // Each pair of lambdas keeps its own copy of the step: ZoomIn runs step(In) and is enabled
        // as canStep(In) answers.
        const zoom::Step step = command.step;
        SetCommandHandler(command.id, [viewZoom, step] { viewZoom->step(step); },
                          [viewZoom, step] { return viewZoom->canStep(step); });
    }
    // The enabler may throw when the database is unavailable; IsCommandEnabled takes that as
    // disabled.
    SetCommandHandler(cmd::EditionChanges, [view] { view->ShowEditionChanges(); },
                      [] { return hasEditionChanges(GetDatabase()); });
}

void CMainFrame::SetCommandHandler(int id, Handler handler, Enabler enabler)
{
    // An empty handler removes the command, which greys it everywhere.
    if (handler)
        m_commands[id] = Command{std::move(handler), std::move(enabler)};
    else
        m_commands.erase(id);
    // A null toolbar means the window is still being built, so registerCommands does not refresh
    // the whole interface once per command. Handlers installed later show their effect at once.
    if (m_toolBar)
        UpdateCommandUI();
}

bool CMainFrame::IsCommandEnabled(int id) const
{
    const auto found = m_commands.find(id);
    if (found == m_commands.end())
        return false;
    if (!found->second.enabler)
        return true;
    // A throwing enabler counts as "disabled". This runs from Qt signals such as aboutToShow,
    // through which no exception may pass.
    try {
        return found->second.enabler();
    } catch (...) {
        return false;
    }
}

void CMainFrame::OnCommand(int id)
{
    // Checked again here because the state may have changed since the interface was last
    // refreshed. It also ensures that the id is in the map, so operator[] below finds it and does
    // not insert an empty command.
    if (!IsCommandEnabled(id))
        return;
    // Copied: the handler may replace itself.
    const Handler handler = m_commands[id].handler;
    // Handlers are called from Qt signals, so an exception has to end here and not travel into the
    // event loop.
    try {
        handler();
    } catch (...) {
        ReportCurrentException();
    }
}

int CMainFrame::commandIdOf(const QObject* item)
{
    return item ? item->property(commandProperty).toInt() : 0;
}

void CMainFrame::UpdateCommandUI()
{
    // The search is recursive and so reaches menu items, bookmark entries and the key actions,
    // whose shortcuts stop firing when disabled. Actions with id 0, such as separators, are left
    // alone.
    for (QAction* action : findChildren<QAction*>()) {
        if (const int id = commandIdOf(action))
            action->setEnabled(IsCommandEnabled(id));
    }
    for (QToolButton* button : m_buttons)
        button->setEnabled(IsCommandEnabled(commandIdOf(button)));
    if (m_toolbarToggle)
        m_toolbarToggle->setChecked(m_toolBar->isVisible());
}

// The parent owns the action. Only triggered is connected, so setChecked() from code, which emits
// toggled, never runs the command.
QAction* CMainFrame::commandAction(const QString& text, int id, QObject* parent)
{
    auto* action = new QAction(text, parent);
    action->setProperty(commandProperty, id);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return action;
}

// -------------------------------------------------------------- menus and keys

void CMainFrame::createMenus()
{
    for (const Popup& popup : menuBarItems) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(popup.title));
        for (const Item& item : popup.items) {
            if (!item.id) {
                menu->addSeparator();
                continue;
            }
            // The text behind the tab is only displayed. The working keys come from
            // createAccelerators; setting the same shortcut here too would make it ambiguous, and
            // Qt would then trigger neither action.
            QAction* action = commandAction(QString::fromUtf8(item.text), item.id, menu);
            menu->addAction(action);
            if (item.id == cmd::ViewToolbar) {
                action->setCheckable(true);
                m_toolbarToggle = action;
            }
        }
        // The states are asked for whenever a menu opens.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        // Found by address, which works because popup is a reference into the table. Index 4 is
        // "&Lesezeichen", counting "&Datei" as 0; if the popups are reordered, this must follow,
        // or RebuildBookmarkMenu empties another menu.
        if (&popup == &menuBarItems[4])
            m_bookmarkMenu = menu;
    }
}

void CMainFrame::createContextMenu()
{
    // A child of the window, with its actions as children of the menu, so UpdateCommandUI finds
    // them as well.
    m_contextMenu = new QMenu(QStringLiteral("IDR_CONTEXTMENU"), this);
    for (const Item& item : contextMenuItems) {
        if (!item.id)
            m_contextMenu->addSeparator();
        else
            m_contextMenu->addAction(commandAction(QString::fromUtf8(item.text), item.id, m_contextMenu));
    }
    connect(m_contextMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
}

void CMainFrame::createAccelerators()
{
    for (const Key& key : keyTable) {
        auto* action = new QAction(this);
        action->setProperty(commandProperty, key.id);
        action->setShortcut(QKeySequence(key.key));
        action->setShortcutContext(Qt::WindowShortcut);
        // True for plain Z alone: Ctrl+Z has a modifier and F6 is another key, so both work even
        // while a text field has the focus.
        const bool plainLetter = key.key.keyboardModifiers() == Qt::NoModifier && key.key.key() == Qt::Key_Z;
        connect(action, &QAction::triggered, this, [this, id = key.id, plainLetter] {
            // A letter typed into one of the program's fields is text, not a command.
            if (plainLetter && isTextField(QApplication::focusWidget()))
                return;
            OnCommand(id);
        });
        // A shortcut is active only once its action belongs to a widget; being a child of the
        // window is not enough.
        addAction(action);
        m_accelerators.push_back(action);
    }
    // The reading size's keys, beside the table.
    for (const ZoomCommand& command : zoomCommands) {
        // One action per step holds all its keys. It stays out of m_accelerators, which mirrors
        // keyTable one to one.
        auto* action = new QAction(this);
        action->setProperty(commandProperty, command.id);
        action->setShortcuts(zoom::keys(command.step));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, id = command.id] { OnCommand(id); });
        addAction(action);
    }
    connect(m_zoom, &CViewZoom::changed, this, &CMainFrame::UpdateCommandUI);
}

void CMainFrame::createToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Symbolleiste"), this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bool first = true;
    for (const Item& item : toolbarButtons) {
        // Separators go between buttons only: thirteen buttons get twelve, with none in front.
        if (!first)
            m_toolBar->addSeparator();
        first = false;
        auto* button = new QToolButton(m_toolBar);
        button->setText(QString::fromUtf8(item.text));
        button->setProperty(commandProperty, item.id);
        button->setAutoRaise(true);
        // A click leaves the focus where it was, so keys go on reaching the page.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Of the thirteen only the exit button has a tooltip.
        if (item.id == cmd::Exit)
            button->setToolTip(QStringLiteral("Beenden"));
        connect(button, &QToolButton::clicked, this, [this, id = item.id] { OnCommand(id); });
        m_toolBar->addWidget(button);
        m_buttons.push_back(button);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Keeps the menu's tick right however the toolbar was shown or hidden. setChecked() does not
    // emit triggered, so this cannot run ViewToolbar again.
    connect(m_toolBar, &QToolBar::visibilityChanged, this, [this](bool visible) {
        if (m_toolbarToggle)
            m_toolbarToggle->setChecked(visible);
    });
}

void CMainFrame::RebuildBookmarkMenu()
{
    // The fixed part: "Hinzufügen...", "Löschen..." and a separator.
    constexpr qsizetype fixedItems = 3;
    // A copy of the list, so removing actions does not shift the indices. With five actions, 4 and
    // 3 are deleted and 0 to 2 stay.
    const QList<QAction*> items = m_bookmarkMenu->actions();
    for (qsizetype i = items.size() - 1; i >= fixedItems; --i) {
        m_bookmarkMenu->removeAction(items[i]);
        // removeAction only detaches. Without the delete, old entries would pile up as children of
        // the menu with each rebuild.
        delete items[i];
    }
    const std::vector<BookmarkItem>& bookmarks = m_document->m_bookmarks;
    // Ids beyond the reserved range belong to other commands.
    const std::size_t count =
        std::min(bookmarks.size(), static_cast<std::size_t>(cmd::LastBookmark - cmd::FirstBookmark + 1));
    for (std::size_t i = 0; i < count; ++i) {
        // The id encodes the position in m_bookmarks: the third bookmark gets FirstBookmark + 2.
        // The menu therefore has to be rebuilt whenever that list changes. New entries get their
        // enabled state when the menu next opens.
        const int id = cmd::FirstBookmark + static_cast<int>(i);
        m_bookmarkMenu->addAction(commandAction(toQString(bookmarks[i].title), id, m_bookmarkMenu));
    }
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event comes both on gaining and on losing activation; isActiveWindow() picks the first.
    // The menu pointer is still null if it arrives during construction.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_bookmarkMenu)
        RebuildBookmarkMenu();
}

QMenu* CMainFrame::createPopupMenu()
{
    // The toolbar is shown and hidden through the view menu only.
    return nullptr;
}

void CMainFrame::startCalculator()
{
    // The first program found in the search path wins; with none installed the command does
    // nothing. Started detached, the calculator outlives this program.
    for (const char* name : calculators) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty()) {
            QProcess::startDetached(program, {});
            return;
        }
    }
}
