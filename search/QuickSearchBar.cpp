/*
 * Gives the toolbar a search field that suggests while the user types and opens topics or result
 * pages in the active view. Typed text goes to one worker, whose suggestions come back as a single
 * string and are split again into the rows of the completer's model. A chosen row leads to its
 * topic, Enter to a result page addressed by an encoded request. When the view then loads that
 * address, the handler set at installation decodes it, has the second worker write the HTML and
 * answers the browser's job. Replies arrive later, so they reach the field and the job through
 * guarded pointers.
 */
#include "search/QuickSearchBar.h"

#include <QAbstractItemView>
#include <QRect>

#include <algorithm>
#include <QCompleter>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QStandardItemModel>
#include <QToolBar>
#include <QWebEngineUrlRequestJob>

#include <sqlite3.h>

#include "app/AppFunctions.h"
#include "content/ContentUrl.h"
#include "content/QuickPage.h"
#include "content/qt/ContentSchemes.h"
#include "search/QuickSearch.h"
#include "search/QuickSearchWorker.h"
#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisView.h"

namespace {

// Each row keeps its topic's text id under this role, beside the text shown; OnChosen reads it
// back.
constexpr int textIdRole = Qt::UserRole + 1;
constexpr int suggestionLimit = 10;

// One suggestion a line: text id (program text, may be empty), a tab, the
// text shown (UTF-8).
std::string suggestionLines(search::QuickSearch& engine, const std::string& typed)
{
    std::string out;
    for (const search::QuickSearch::Suggestion& s : engine.suggest(typed, suggestionLimit)) {
        std::string shown = s.text;
        // Tab and line break separate the fields and rows of the result, so one inside a shown
        // text would split its row in two.
        for (char& c : shown)
            if (c == '\t' || c == '\n' || c == '\r')
                c = ' ';
        out += s.textId + '\t' + shown + '\n';
    }
    return out;
}

}  // namespace

CQuickSearchField::CQuickSearchField(CMainFrame* frame, const std::string& library, QWidget* parent)
    : QLineEdit(parent),
      m_frame(frame),
      m_suggest(new search::QuickSearchWorker(library, true, this)),
      m_pages(new search::QuickSearchWorker(library, false, this)),
      m_completer(new QCompleter(this)),
      m_model(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("quickSearch"));
    setPlaceholderText(QStringLiteral("Suchen: Begriff, Paragraph oder Vorschrift"));
    setClearButtonEnabled(true);
    // Longer questions add nothing to a search, and the page's address stays short.
    setMaxLength(200);
    setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    m_completer->setModel(m_model);
    // The engine has already picked the rows for the typed text. A filtering mode would drop those
    // that do not begin with it, such as a statute found by a word within its title.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setMaxVisibleItems(suggestionLimit);
    // Attached with setWidget, not QLineEdit::setCompleter: OnEdited decides when the list opens,
    // and choosing a row does not write its text into the field.
    m_completer->setWidget(this);
    // textEdited, unlike textChanged, is not emitted for setText, so text set by the program
    // starts no query.
    connect(this, &QLineEdit::textEdited, this, &CQuickSearchField::OnEdited);
    connect(m_completer, QOverload<const QModelIndex&>::of(&QCompleter::activated), this,
            &CQuickSearchField::OnChosen);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // A row taken from the open list arrives through activated in OnChosen; opening results
        // here as well would navigate twice.
        if (m_completer->popup()->isVisible())
            return;
        OpenResults(text());
    });
}

CQuickSearchField::~CQuickSearchField() = default;

void CQuickSearchField::OnEdited(const QString& typed)
{
    const std::string query = toProgramText(typed);
    // Blank input asks no worker and emits no suggestionsShown. A reply still on its way for
    // earlier text is dropped below, because the field's text no longer matches.
    if (typed.trimmed().isEmpty()) {
        m_model->clear();
        m_completer->popup()->hide();
        return;
    }
    QPointer<CQuickSearchField> self(this);
    // The first function runs on the worker, so it gets its own copy of the query and touches no
    // widget; the second one fills the model.
    m_suggest->submit([query](search::QuickSearch& engine) { return suggestionLines(engine, query); },
                      [self, typed](bool ok, const std::string& lines) {
                          // Only the list of what the field still shows.
                          if (!self || !ok || self->text() != typed)
                              return;
                          self->m_model->clear();
                          std::size_t pos = 0;
                          while (pos < lines.size()) {
                              // For "a1\tBGB\n\tKauf\n" the first line ends at 6 and gives id "a1"
                              // with text "BGB"; the next starts at 7 and has its tab at 0, so its
                              // id is empty and its text is "Kauf".
                              const std::size_t end = lines.find('\n', pos);
                              const std::string line = lines.substr(pos, end - pos);
                              pos = end == std::string::npos ? lines.size() : end + 1;
                              const std::size_t tab = line.find('\t');
                              if (tab == std::string::npos)
                                  continue;
                              // The two halves differ in encoding: the shown text is UTF-8, the id
                              // program text. Reading both the same way would garble umlauts in
                              // one of them.
                              auto* item = new QStandardItem(QString::fromStdString(line.substr(tab + 1)));
                              item->setData(toQString(line.substr(0, tab)), textIdRole);
                              item->setEditable(false);
                              self->m_model->appendRow(item);
                          }
                          if (self->m_model->rowCount() > 0) {
                              // Titles are long: the list may be wider than the field.
                              QRect under = self->rect();
                              under.setWidth(std::max(under.width(), self->fontMetrics().averageCharWidth() * 80));
                              self->m_completer->complete(under);
                          }
                          else
                              self->m_completer->popup()->hide();
                          // Also emitted with count 0, when the list was hidden for lack of rows.
                          emit self->suggestionsShown(typed, self->m_model->rowCount());
                      });
}

void CQuickSearchField::OnChosen(const QModelIndex& index)
{
    const QString textId = index.data(textIdRole).toString();
    CNormarisView* view = m_frame->GetActiveView();
    // Without an id the row names no topic, so its shown text is searched as if it had been typed.
    if (textId.isEmpty()) {
        OpenResults(index.data(Qt::DisplayRole).toString());
        return;
    }
    view->NavigateToTopic(toProgramText(textId));
    view->setFocus();
}

void CQuickSearchField::OpenResults(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return;
    m_completer->popup()->hide();
    CNormarisView* view = m_frame->GetActiveView();
    QuickPageRequest request;
    request.text = toProgramText(typed);
    // Started from a statute's page: the result page offers that statute
    // alone; from a result page its own filter carries over.
    const std::string current = m_frame->GetDocument()->m_currentTopic;
    // A result page filtered to statute A hands on A; an unfiltered one hands on the page it was
    // itself started from. Taking the current topic here would make a result page the origin of
    // the next.
    if (const std::optional<QuickPageRequest> shown = parseQuickPageArgument(current)) {
        request.from = shown->scope.empty() ? shown->from : shown->scope;
    } else {
        request.from = current;
    }
    view->NavigateToTopic(quickPageArgument(request));
    view->setFocus();
}

// Returns null when the library's file name cannot be read; toolbar, shortcuts and page handler
// are then left untouched.
CQuickSearchField* InstallQuickSearch(CMainFrame* frame)
{
    std::string library;
    try {
        // SQLite reports the path in UTF-8, while the workers take it as program text, hence the
        // conversion below.
        const char* file = sqlite3_db_filename(GetDatabase().contentConnection().handle(), "main");
        library = file ? file : "";
        Utf8ToAnsi(library);
    } catch (...) {
        return nullptr;
    }
    auto* field = new CQuickSearchField(frame, library, frame->toolBar());
    // First in the bar: a narrow window moves the last buttons, not the
    // field, into the bar's overflow.
    QToolBar* bar = frame->toolBar();
    // With an empty bar this is null, and Qt then appends. Otherwise field and separator both go
    // before the same action, which leaves them in that order.
    QAction* first = bar->actions().isEmpty() ? nullptr : bar->actions().first();
    bar->insertWidget(first, field);
    bar->insertSeparator(first);
    const auto focusField = [field] {
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    };
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::CTRL | Qt::Key_L)}) {
        auto* shortcut = new QShortcut(key, frame);
        shortcut->setContext(Qt::WindowShortcut);
        // The field is the connection's context, so the shortcut stops calling focusField once the
        // field is gone.
        QObject::connect(shortcut, &QShortcut::activated, field, focusField);
    }
    frame->SetCommandHandler(cmd::NextPane, focusField);

    // Result pages are built by the field's page worker, never here.
    QPointer<CQuickSearchField> alive(field);
    // False declines the request; true means the job is dealt with here, either failed at once or
    // answered later by the worker's reply.
    frame->contentSchemes()->contentHandler()->setAsyncPage(
        [alive](const std::string& url, QWebEngineUrlRequestJob* job) {
            if (!alive)
                return false;
            std::string argument;
            try {
                const CContentUrl parsed(url);
                if (parsed.GetKind() != UrlKind::Topic || parsed.IsPopup() ||
                    !isQuickPageArgument(parsed.GetArgument()))
                    return false;
                argument = parsed.GetArgument();
            } catch (const InvalidUrlException&) {
                return false;
            }
            const std::optional<QuickPageRequest> request = parseQuickPageArgument(argument);
            // The address is a result page's but cannot be decoded, so it fails here instead of
            // being declined.
            if (!request) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return true;
            }
            // The browser may drop the job while the page is being built, for example when the
            // user navigates on; the guarded pointer is then null and the finished page is
            // discarded.
            QPointer<QWebEngineUrlRequestJob> pending(job);
            alive->pageWorker()->submit(
                [request](search::QuickSearch& engine) {
                    // The worker only fills a string, from its own copy of the request; the job
                    // itself is touched in the reply alone.
                    std::string page;
                    StringSink sink(page);
                    WriteQuickPage(engine, *request, sink);
                    return page;
                },
                [pending](bool ok, const std::string& page) {
                    if (!pending)
                        return;
                    // Failing the job ends the load; left unanswered, the view would go on
                    // waiting.
                    if (!ok) {
                        pending->fail(QWebEngineUrlRequestJob::RequestFailed);
                        return;
                    }
                    replyToJob(pending, QByteArrayLiteral("text/html"), QByteArray::fromStdString(page));
                });
            return true;
        });
    return field;
}
