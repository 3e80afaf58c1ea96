#pragma once

#include <QPointer>
#include <QWidget>
#include <QWebEngineUrlSchemeHandler>

#include <memory>
#include <string>

#include "helpviewer/HelpFile.h"

class QLineEdit;
class QListWidget;
class QStackedWidget;
class QProcess;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class CViewZoom;
class QWebEngineProfile;
class QWebEngineView;

// The help scheme: normarishelp://chm/<object path> serves the objects of
// the open help file. Register before the QApplication exists.
void registerHelpScheme();
QUrl helpUrl(const std::string& objectPath);

// Shows the help file (UTF-8 path) in the program's help window, at a page
// ("::/Normaris_rtf/voll.htm") or, for an empty one, at its start page.
// False, with nothing shown, when there is no such file. The file is read
// without holding up the window, which says meanwhile that it loads; when
// the read fails, the box of ReportUnreadableHelpFile follows. The help
// viewer of OpenHelp.
bool ShowHelpWindow(QWidget* owner, const std::string& helpFile, const std::string& page);

class CHelpSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void setFile(std::shared_ptr<CHelpFile> file) { m_file = std::move(file); }
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    std::shared_ptr<CHelpFile> m_file;
};

// The help window: the table of contents beside the page, with Back,
// Forward and the start page. One per program, owned by the main window.
class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    // The window, made on first use.
    static CHelpWindow* instance(QWidget* owner);
    static CHelpWindow* existing();
    ~CHelpWindow() override;

    void setFile(std::shared_ptr<CHelpFile> file);
    // Reads the file (UTF-8 path) in the reader process, then shows the
    // object path, or the start page for an empty one. A read still running
    // gives way. A failure is reported to owner, and closes a window that
    // has no file yet.
    void load(QWidget* owner, const std::string& helpFile, const std::string& objectPath,
              const std::string& readerProgram = helpReaderProgram());
    bool isLoading() const { return m_reader != nullptr; }
    // An object path of the file ("/Normaris_rtf/voll.htm").
    void showPage(const std::string& objectPath);
    void showStartPage();

    QWebEngineView* view() const { return m_view; }
    CViewZoom* zoom() const { return m_zoom; }
    QTreeWidget* contentsTree() const { return m_contents; }
    // The search over the pages' text: the field, and the pages found in
    // place of the contents while a search is shown.
    QLineEdit* searchField() const { return m_searchField; }
    QListWidget* hitList() const { return m_hits; }
    void search(const QString& words);

private:
    explicit CHelpWindow(QWidget* parent);
    void fillContents();
    void selectContentsFor(const QUrl& url);
    void openHit(int row);
    void loadDone(bool ok);
    void showTitle();

    std::shared_ptr<CHelpFile> m_file;
    QWebEngineProfile* m_profile = nullptr;
    CHelpSchemeHandler* m_handler = nullptr;
    QWebEngineView* m_view = nullptr;
    CViewZoom* m_zoom = nullptr;  // the view's
    QTreeWidget* m_contents = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QLineEdit* m_searchField = nullptr;
    QListWidget* m_hits = nullptr;
    QStackedWidget* m_side = nullptr;
    QString m_findOnLoad;
    QProcess* m_reader = nullptr;
    std::string m_readerOutput;
    std::string m_pageAfterLoad;
    QPointer<QWidget> m_loadOwner;
};
