#include "search/WordsDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <climits>
#include <exception>

#include "app/AppFunctions.h"
#include "search/DialogSupport.h"
#include "search/TopicLineModel.h"
#include "store/ContentDatabase.h"

using namespace searchui;

// ------------------------------------------------------------ model

CWordListModel::CWordListModel(CWordsDlg* dialog) : QAbstractListModel(dialog), m_dialog(dialog) {}

void CWordListModel::setRowCountOnce(int rows)
{
    // The reset tells the view only the new number of rows; texts are fetched later, as rows are
    // painted. A negative count becomes 0.
    beginResetModel();
    m_rows = rows > 0 ? rows : 0;
    endResetModel();
}

int CWordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant CWordListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows)
        return {};
    return toQString(m_dialog->RowText(index.row()));
}

// ------------------------------------------------------------ list

CWordList::CWordList(QWidget* parent) : QTableView(parent)
{
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    // Fixed row heights: the view never asks every row for its size.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
}

void CWordList::keyboardSearch(const QString& search)
{
    // Never the default search, which would read row after row.
    if (search.isEmpty() || !findRow)
        return;
    // Keys typed in quick succession form one search text: a, then b within the interval looks for
    // ab, while after a longer pause b starts afresh.
    if (!m_sinceTyped.isValid() || m_sinceTyped.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_typed += search;
    m_sinceTyped.restart();
    const int row = findRow(m_typed);
    if (rowFound)
        rowFound(row);
}

void CWordList::paintEvent(QPaintEvent* event)
{
    if (cacheHint && model()) {
        // rowAt gives -1 where there is no row, as below the last row of a short list. With 3 rows
        // in a tall view, last becomes 2 and the hint is (0, 3), its end being exclusive.
        const int first = rowAt(0);
        if (first >= 0) {
            int last = rowAt(viewport()->height() - 1);
            if (last < 0)
                last = model()->rowCount() - 1;
            cacheHint(first, last + 1);
        }
    }
    QTableView::paintEvent(event);
}

// ------------------------------------------------------------ dialog

CWordsDlg::CWordsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("keywordSearch"));
    setWindowTitle(QStringLiteral("Stichwortsuche"));
    setSizeGripEnabled(true);
    m_cache.reserve(1024);

    auto* prompt = new QLabel(QStringLiteral("Geben Sie die ersten Buchstaben des gesuchten Wortes ein:"), this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("typed"));
    prompt->setBuddy(m_field);
    auto* hint = new QLabel(
        QString::fromUtf8("Klicken Sie auf den gewünschten Eintrag und dann auf \"Anzeigen\"."), this);
    m_wordList = new CWordList(this);
    m_wordList->setObjectName(QStringLiteral("words"));
    m_model = new CWordListModel(this);
    m_wordList->setModel(m_model);

    auto* ok = new QPushButton(QStringLiteral("Anzeigen"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_field);
    layout->addWidget(hint);
    layout->addWidget(m_wordList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setDialogFrame(this, 255, 270);

    m_wordList->cacheHint = [this](int from, int to) { OnCacheHint(from, to); };
    m_wordList->findRow = [this](const QString& typed) {
        int row = -1;
        guarded([&] { row = FindItemIndex(toProgramText(typed)); });
        return row;
    };
    m_wordList->rowFound = [this](int row) {
        SelectRow(row);
        if (row >= 0 && row < m_model->rowCount())
            m_wordList->scrollTo(m_model->index(row));
    };
    // Only what the user types moves the list; the dialog's own setText does not.
    connect(m_field, &QLineEdit::textEdited, this, [this] { guarded([this] { OnFieldEdited(); }); });
    connect(m_wordList, &QAbstractItemView::clicked, this, [this] { OnRowClicked(); });
    connect(m_wordList, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { OnOK(); }); });
    connect(ok, &QPushButton::clicked, this, [this] { guarded([this] { OnOK(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CWordsDlg::Initialize() { LoadItemCount(); }

void CWordsDlg::SetItemCount(int count) { m_model->setRowCountOnce(count); }

void CWordsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as on restoring a minimized window; the
    // focus then stays where it was.
    if (!event->spontaneous())
        m_field->setFocus(Qt::OtherFocusReason);
}

// Runs a load that painting asked for, where no exception may escape into Qt. After the first
// failure it loads nothing more, and rows that are not cached show as empty.
template <typename F>
void CWordsDlg::Load(F&& load)
{
    if (m_loadFailed)
        return;
    try {
        load();
    } catch (...) {
        // Asked for while painting: report from the event loop, and only once.
        m_loadFailed = true;
        PostExceptionReport(std::current_exception());
    }
}

const std::string& CWordsDlg::RowText(int row)
{
    // A reference is returned, so the empty fallback must outlive the call. A reference to a
    // cached text holds only as long as its entry stays in m_cache.
    static const std::string none;
    if (!hasCachedRow(m_cache, row)) {
        // Loads a stretch of rows starting with this one. The exclusive end is capped because row
        // + window could exceed INT_MAX.
        const int to = row <= INT_MAX - window ? row + window : INT_MAX;
        Load([&] { LoadRange(row, to); });
    }
    const auto found = m_cache.find(row);
    return found != m_cache.end() ? found->second.text : none;
}

void CWordsDlg::OnCacheHint(int from, int to)
{
    for (int row = from; row < to; ++row) {
        // One missing row is enough to request the whole range in a single call: with rows 1 to 20
        // visible and only 20 missing, LoadRange(1, 21) runs.
        if (!hasCachedRow(m_cache, row)) {
            Load([&] { LoadRange(from, to); });
            return;
        }
    }
}

void CWordsDlg::OnFieldEdited()
{
    m_typedText = toProgramText(m_field->text());
    SelectRow(FindItemIndex(m_typedText));
}

void CWordsDlg::SelectRow(int row)
{
    QItemSelectionModel* selection = m_wordList->selectionModel();
    const int count = m_model->rowCount();
    if (row < 0 || row >= count) {
        // Past the last keyword: no row is chosen.
        selection->clearSelection();
        // clearSelection leaves the current index in place, and OnOK and OnRowClicked go by that
        // index, so it must be reset too.
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex index = m_model->index(row);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Ten rows of what follows show below it; the row itself stays in view
    // when the jump goes upwards.
    if (row < count - 10)
        m_wordList->scrollTo(m_model->index(row + 10));
    // Comes last so that the chosen row wins over the one ten below it. With 100 rows, row 50
    // scrolls to 60 and then here to 50; from row 90 on, row + 10 would lie past the end.
    m_wordList->scrollTo(index);
}

void CWordsDlg::OnRowClicked()
{
    const QModelIndex mark = m_wordList->currentIndex();
    if (!mark.isValid())
        return;
    const auto found = m_cache.find(mark.row());
    if (found != m_cache.end())
        m_field->setText(toQString(found->second.text));
}

void CWordsDlg::OnOK()
{
    const QModelIndex mark = m_wordList->currentIndex();
    if (!mark.isValid() || mark.row() >= m_model->rowCount()) {
        invalidSelection(this, BoxIcon::Information);
        return;
    }
    const int row = mark.row();
    // LoadRange is called without Load, so a failure reaches the guarded caller, and the row is
    // tried again even after an earlier load has failed.
    if (!hasCachedRow(m_cache, row))
        LoadRange(row, row + 1);
    const auto found = m_cache.find(row);
    if (found == m_cache.end()) {
        invalidSelection(this, BoxIcon::Information);
        return;
    }
    m_chosenId = found->second.value;
    m_chosenText = found->second.text;
    accept();
}

// ------------------------------------------------------------ keywords

CKeywordsDlg::CKeywordsDlg(ContentDatabase& database, QWidget* parent)
    : CWordsDlg(parent), m_database(database), m_order(std::make_unique<search::KeywordOrder>(database.contentConnection()))
{
    Initialize();
}

// German order in place of the file's byte order; a whole keyword typed
// selects that keyword, not the next that continues it.
int CKeywordsDlg::FindItemIndex(const std::string& typedText) { return m_order->find(typedText); }

void CKeywordsDlg::LoadRange(int from, int to) { m_order->load(Cache(), from, to); }

void CKeywordsDlg::LoadItemCount() { SetItemCount(m_order->count()); }
