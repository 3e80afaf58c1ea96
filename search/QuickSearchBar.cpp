#include "search/QuickSearchBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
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

#include "content/ContentUrl.h"
#include "content/QuickPage.h"
#include "content/qt/ContentSchemes.h"
#include "search/QuickSearch.h"
#include "search/QuickSearchWorker.h"
#include "services/AppFunctions.h"
#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisView.h"

namespace {

constexpr int textIdRole = Qt::UserRole + 1;
constexpr int kindRole = Qt::UserRole + 2;
constexpr int suggestionLimit = 10;

QString kindLabel(char kind)
{
    switch (kind) {
    case 'C': return QStringLiteral("Fundstelle");
    case 'S': return QStringLiteral("Vorschrift");
    case 'K': return QStringLiteral("Stichwort");
    default: return QStringLiteral("Abschnitt");
    }
}

char kindLetter(search::QuickSearch::Suggestion::Kind kind)
{
    using Kind = search::QuickSearch::Suggestion::Kind;
    switch (kind) {
    case Kind::Citation: return 'C';
    case Kind::Statute: return 'S';
    case Kind::Keyword: return 'K';
    default: return 'T';
    }
}

// Each row with its kind at the right, in the colour of secondary text, so
// statutes, keywords and sections are told apart at a glance.
class SuggestionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString label = index.data(kindRole).toString();
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        // One row drawn whole, its text cut short before the label.
        const int labelWidth = label.isEmpty() ? 0 : item.fontMetrics.horizontalAdvance(label) + 24;
        item.text = item.fontMetrics.elidedText(item.text, Qt::ElideRight, std::max(0, option.rect.width() - labelWidth));
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);
        if (label.isEmpty())
            return;
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        painter->drawText(option.rect.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, label);
        painter->restore();
    }
};

// One suggestion a line: text id (program text, may be empty), a tab, its
// kind's letter, a tab, the text shown (UTF-8).
std::string suggestionLines(search::QuickSearch& engine, const std::string& typed)
{
    std::string out;
    for (const search::QuickSearch::Suggestion& s : engine.suggest(typed, suggestionLimit)) {
        std::string shown = s.text;
        for (char& c : shown)
            if (c == '\t' || c == '\n' || c == '\r')
                c = ' ';
        out += s.textId + '\t' + kindLetter(s.kind) + '\t' + shown + '\n';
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
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setMaxVisibleItems(suggestionLimit);
    m_completer->setWidget(this);
    m_completer->popup()->setItemDelegate(new SuggestionDelegate(m_completer->popup()));
    // The statute names are read while the user has not typed yet.
    m_suggest->submit([](search::QuickSearch& engine) {
        engine.prepareSuggestions();
        return std::string();
    }, nullptr);
    connect(this, &QLineEdit::textEdited, this, &CQuickSearchField::OnEdited);
    connect(m_completer, QOverload<const QModelIndex&>::of(&QCompleter::activated), this,
            &CQuickSearchField::OnChosen);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (m_completer->popup()->isVisible())
            return;
        OpenResults(text());
    });
}

CQuickSearchField::~CQuickSearchField() = default;

void CQuickSearchField::OnEdited(const QString& typed)
{
    const std::string query = toProgramText(typed);
    if (typed.trimmed().isEmpty()) {
        m_model->clear();
        m_completer->popup()->hide();
        return;
    }
    QPointer<CQuickSearchField> self(this);
    m_suggest->submit([query](search::QuickSearch& engine) { return suggestionLines(engine, query); },
                      [self, typed](bool ok, const std::string& lines) {
                          // Only the list of what the field still shows.
                          if (!self || !ok || self->text() != typed)
                              return;
                          self->m_model->clear();
                          std::size_t pos = 0;
                          while (pos < lines.size()) {
                              const std::size_t end = lines.find('\n', pos);
                              const std::string line = lines.substr(pos, end - pos);
                              pos = end == std::string::npos ? lines.size() : end + 1;
                              const std::size_t tab = line.find('\t');
                              if (tab == std::string::npos || line.size() < tab + 3 || line[tab + 2] != '\t')
                                  continue;
                              auto* item = new QStandardItem(QString::fromStdString(line.substr(tab + 3)));
                              item->setData(toQString(line.substr(0, tab)), textIdRole);
                              const QString label = kindLabel(line[tab + 1]);
                              item->setData(label, kindRole);
                              item->setData(label, Qt::AccessibleDescriptionRole);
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
                          emit self->suggestionsShown(typed, self->m_model->rowCount());
                      });
}

void CQuickSearchField::OnChosen(const QModelIndex& index)
{
    const QString textId = index.data(textIdRole).toString();
    CNormarisView* view = m_frame->GetActiveView();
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
    if (const std::optional<QuickPageRequest> shown = parseQuickPageArgument(current)) {
        request.from = shown->scope.empty() ? shown->from : shown->scope;
    } else {
        request.from = current;
    }
    view->NavigateToTopic(quickPageArgument(request));
    view->setFocus();
}

CQuickSearchField* InstallQuickSearch(CMainFrame* frame)
{
    std::string library;
    try {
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
        QObject::connect(shortcut, &QShortcut::activated, field, focusField);
    }
    frame->SetCommandHandler(cmd::NextPane, focusField);

    // Result pages are built by the field's page worker, never here.
    QPointer<CQuickSearchField> alive(field);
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
            if (!request) {
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return true;
            }
            QPointer<QWebEngineUrlRequestJob> pending(job);
            alive->pageWorker()->submit(
                [request](search::QuickSearch& engine) {
                    std::string page;
                    StringSink sink(page);
                    WriteQuickPage(engine, *request, sink);
                    return page;
                },
                [pending](bool ok, const std::string& page) {
                    if (!pending)
                        return;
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
