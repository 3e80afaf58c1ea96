#pragma once

#include <QMainWindow>

#include <functional>
#include <map>
#include <vector>

class CFindBar;
class CNormarisDoc;
class CNormarisView;
class CViewZoom;
class ContentSchemes;
class QMenu;
class QToolBar;
class QToolButton;
class QWebEngineProfile;

// The program's one window: menu bar, toolbar of text buttons, the view.
//
// Commands are known by their numeric id (viewer/Commands.h) wherever they
// appear: menu items, keys, toolbar buttons and the page's context menu all
// run OnCommand(id). A command without a handler is disabled everywhere;
// later parts of the program install theirs with SetCommandHandler.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using Enabler = std::function<bool()>;

    // Builds the window around the content scheme; shows "Protokoll konnte
    // nicht registriert werden" and returns null when the scheme is missing.
    static CMainFrame* Create();
    ~CMainFrame() override;

    CNormarisView* GetActiveView() const { return m_view; }
    CNormarisDoc* GetDocument() const { return m_document; }
    QWebEngineProfile* profile() const { return m_profile; }
    ContentSchemes* contentSchemes() const { return m_schemes; }
    CFindBar* findBar() const { return m_findBar; }
    QToolBar* toolBar() const { return m_toolBar; }
    // "&Lesezeichen": its two fixed items and a separator; bookmark entries follow.
    QMenu* bookmarkMenu() const { return m_bookmarkMenu; }
    QMenu* contextMenu() const { return m_contextMenu; }
    // The key table: one action per key, its command id as data.
    const std::vector<QAction*>& accelerators() const { return m_accelerators; }
    // The view's reading size.
    CViewZoom* zoom() const { return m_zoom; }

    void SetCommandHandler(int id, Handler handler, Enabler enabler = {});
    bool HasCommandHandler(int id) const { return m_commands.count(id) != 0; }
    bool IsCommandEnabled(int id) const;
    // Runs a command; whatever it lets escape is reported and the program goes on.
    void OnCommand(int id);
    // Brings menu items, keys and buttons in line with the commands' states.
    void UpdateCommandUI();
    // Puts one entry per bookmark of the document after the fixed items of
    // "&Lesezeichen", command 32000 + its index; runs whenever the window
    // becomes active and when the document's bookmarks change.
    void RebuildBookmarkMenu();

    // Id of the command behind a menu action, key action or toolbar button; 0 for none.
    static int commandIdOf(const QObject* item);

protected:
    QMenu* createPopupMenu() override;
    void changeEvent(QEvent* event) override;

private:
    CMainFrame();
    void createMenus();
    void createToolBar();
    void createAccelerators();
    void createContextMenu();
    void registerCommands();
    QAction* commandAction(const QString& text, int id, QObject* parent);
    void startCalculator();

    struct Command {
        Handler handler;
        Enabler enabler;
    };
    std::map<int, Command> m_commands;

    QWebEngineProfile* m_profile = nullptr;
    ContentSchemes* m_schemes = nullptr;
    CNormarisDoc* m_document = nullptr;
    CNormarisView* m_view = nullptr;
    CFindBar* m_findBar = nullptr;
    CViewZoom* m_zoom = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_bookmarkMenu = nullptr;
    QMenu* m_contextMenu = nullptr;
    QAction* m_toolbarToggle = nullptr;
    std::vector<QAction*> m_commandActions;  // menu bar and context menu items
    std::vector<QAction*> m_accelerators;
    std::vector<QToolButton*> m_buttons;
};
