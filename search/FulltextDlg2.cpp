/*
 * Builds the full-text search window and runs its searches. A search copies the controls into
 * members, has planSearch turn them into a plan and the word list m_terms, runs the matching
 * database query and hands the lines read to the list's model. Selecting a line later uses m_terms
 * again, to queue the words for marking before the view goes to the topic. The view may be
 * destroyed while the window is open, so it is checked before use.
 */
#include "search/FulltextDlg2.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "search/DialogSupport.h"
#include "search/SearchRules.h"
#include "search/TopicLineModel.h"
#include "services/AppFunctions.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/NumberText.h"
#include "viewer/NormarisView.h"

using namespace searchui;

namespace {

// A search over the whole library takes a moment.
class WaitCursor {
public:
    // Bound to a scope, so the cursor comes back also when the search throws. Qt stacks override
    // cursors: each set needs exactly one restore, which a copy of this object would break.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

FulltextDlg2::FulltextDlg2(ContentDatabase& database, CNormarisView* view, QWidget* owner)
    : QDialog(owner), m_database(database), m_view(view)
{
    setObjectName(QStringLiteral("fulltextSearch"));
    // Closing deletes the window, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Volltextsuche"));
    setSizeGripEnabled(true);

    m_queryField = new QLineEdit(this);
    m_queryField->setObjectName(QStringLiteral("query"));
    m_searchButton = new QPushButton(QStringLiteral("Suchen"), this);
    m_searchButton->setObjectName(QStringLiteral("search"));
    // An auto-default button takes Enter as its own click when focused; without that, the key can
    // reach keyPressEvent.
    m_searchButton->setAutoDefault(false);

    auto* optionsBox = new QGroupBox(QStringLiteral("Suchoptionen"), this);
    auto* optionsLayout = new QVBoxLayout(optionsBox);
    m_options = new QButtonGroup(this);
    const char* const optionTexts[] = {"Alle Wörter (AND)", "Mindestens ein Wort (OR)", "Phrasensuche"};
    const char* const optionNames[] = {"allWords", "anyWord", "phrase"};
    // The loop index becomes the button's id, which checkedId() returns and planSearch gets as the
    // option; the order of the texts is therefore fixed.
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(optionTexts[i]), optionsBox);
        button->setObjectName(QString::fromLatin1(optionNames[i]));
        m_options->addButton(button, i);
        optionsLayout->addWidget(button);
    }
    m_options->button(search::AllWords)->setChecked(true);

    auto* modeGroup = new QGroupBox(QStringLiteral("Nach Wörtern suchen, die"), this);
    auto* modeLayout = new QVBoxLayout(modeGroup);
    m_modeBox = new QComboBox(modeGroup);
    m_modeBox->setObjectName(QStringLiteral("mode"));
    // The position in modeTexts is the mode number passed to planSearch.
    for (const char* text : search::modeTexts)
        m_modeBox->addItem(QString::fromUtf8(text));
    m_modeBox->setCurrentIndex(0);
    modeLayout->addWidget(m_modeBox);
    m_expertBox = new QCheckBox(QStringLiteral("Expertenmodus (erweiterte Abfragesprache)"), this);
    m_expertBox->setObjectName(QStringLiteral("expert"));

    // A view doesn't own its model; the parent given here frees it.
    m_results = new TopicLineModel(this);
    m_resultList = new QListView(this);
    m_resultList->setObjectName(QStringLiteral("results"));
    // Every line is one text line high, so the view never measures them all.
    m_resultList->setUniformItemSizes(true);
    m_resultList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_resultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultList->setModel(m_results);

    m_countLabel = new QLabel(QStringLiteral("0 Themen gefunden"), this);
    m_countLabel->setObjectName(QStringLiteral("count"));
    m_helpButton = new QPushButton(QStringLiteral("Hilfe"), this);
    m_helpButton->setObjectName(QStringLiteral("help"));
    m_helpButton->setAutoDefault(false);
    m_closeButton = new QPushButton(QString::fromUtf8("Schließen"), this);
    m_closeButton->setObjectName(QStringLiteral("close"));
    m_closeButton->setAutoDefault(false);
    // The OK and Cancel commands keep their buttons, hidden.
    auto* okButton = new QPushButton(QStringLiteral("Anzeigen"), this);
    okButton->setObjectName(QStringLiteral("ok"));
    okButton->setDefault(true);
    okButton->hide();
    auto* cancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    cancelButton->setAutoDefault(false);
    cancelButton->hide();

    auto* layout = new QGridLayout(this);
    auto* queryRow = new QHBoxLayout;
    queryRow->addWidget(m_queryField, 1);
    queryRow->addWidget(m_searchButton);
    layout->addLayout(queryRow, 0, 0, 1, 2);
    layout->addWidget(optionsBox, 1, 0, 2, 1);
    layout->addWidget(modeGroup, 1, 1);
    layout->addWidget(m_expertBox, 2, 1, Qt::AlignTop);
    layout->addWidget(m_resultList, 3, 0, 1, 2);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(m_countLabel, 1);
    bottomRow->addWidget(m_helpButton);
    bottomRow->addWidget(m_closeButton);
    bottomRow->addWidget(okButton);
    bottomRow->addWidget(cancelButton);
    layout->addLayout(bottomRow, 4, 0, 1, 2);
    // Extra height goes to the result list alone.
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(1, 1);
    setDialogFrame(this, 337, 207);
    // Width and height each grow if the layout needs more than the frame gave.
    resize(size().expandedTo(sizeHint()));

    connect(m_searchButton, &QPushButton::clicked, this, [this] { guarded([this] { OnSearch(); }); });
    // clicked and idClicked answer the user, not setChecked(): code that changes these controls
    // must update the enabled states itself.
    connect(m_expertBox, &QCheckBox::clicked, this, [this] { OnExpertClicked(); });
    connect(m_options, &QButtonGroup::idClicked, this, [this](int id) { OnOptionClicked(id); });
    // setModel() gives the list a new selection model, so this connection has to come after it.
    connect(m_resultList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded([this] { OnSelectionChanged(); }); });
    connect(okButton, &QPushButton::clicked, this, [this] { OnOK(); });
    // A hit opened on purpose is for reading: the page takes the keys. A
    // single click or the arrow keys only show it and keep the list's.
    connect(m_resultList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && m_view)
            m_view->TakeReadingFocus();
    });
    // reject() frees the window as close() does, since QDialog honours WA_DeleteOnClose there too.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_helpButton, &QPushButton::clicked, this, [this] { guarded([this] { OpenHelp(this, "voll"); }); });

    // Emptied only now, so that the size hint above was taken with a count text in place. No count
    // shows until a search succeeds.
    m_countLabel->setText(QString());
    m_queryField->setFocus(Qt::OtherFocusReason);
}

FulltextDlg2::~FulltextDlg2() = default;

// Null for an option that has no button, such as 3.
QRadioButton* FulltextDlg2::optionButton(int option) const
{
    return qobject_cast<QRadioButton*>(m_options->button(option));
}

// Takes a snapshot of the controls, the query converted to program text; later edits don't count
// until the next call.
void FulltextDlg2::UpdateData()
{
    m_query = toProgramText(m_queryField->text());
    m_option = m_options->checkedId();
    m_mode = m_modeBox->currentIndex();
    m_expert = m_expertBox->isChecked();
}

// Reads the box first, because m_expert decides what is enabled. Disabled controls keep their
// values, so the earlier choice is still there when expert mode ends.
void FulltextDlg2::OnExpertClicked()
{
    UpdateData();
    for (QAbstractButton* button : m_options->buttons())
        button->setEnabled(!m_expert);
    m_modeBox->setEnabled(!m_expert);
}

// The word mode can't be chosen for a phrase: option 2 disables the box, 0 and 1 enable it.
void FulltextDlg2::OnOptionClicked(int option) { m_modeBox->setEnabled(option != search::Phrase); }

void FulltextDlg2::OnSearch()
{
    UpdateData();
    const search::SearchPlan plan = search::planSearch(m_query, m_option, m_mode, m_expert, m_terms);
    // A warning ends the attempt before the list or the count is touched.
    if (plan.warning) {
        showBox(this, plan.warning, applicationTitle, BoxIcon::Warning);
        return;
    }
    // Two buffers take turns: this one is filled while the list still shows the other, and
    // setLines hands back the one it replaces.
    ResultLines lines = std::move(m_spareLines);
    lines.clear();
    bool started = false;
    try {
        // Ends with the try block, so the error box below already appears with the normal cursor.
        const WaitCursor wait;
        // Separate words take precedence and carry their own mode and AND/OR choice; otherwise the
        // plan's expression is run, as a phrase or as a plain query.
        CppSQLite3Query rows = plan.useTerms ? m_database.fullTextTermsQuery(m_terms, plan.modeCode, plan.anyWord)
                                             : plan.phrase ? m_database.fullTextPhraseQuery(plan.expression) : m_database.fullTextQuery(plan.expression);
        // From here on the query has been accepted. An error before this point leaves the old hits
        // on show.
        started = true;
        readFullTextRows(rows, lines);
    } catch (const CppSQLite3Exception&) {
        // A failure after the start leaves the list as far as it was filled.
        if (started)
            m_spareLines = m_results->setLines(std::move(lines));
        showBox(this, "Bei der Abfrage ist ein Fehler aufgetreten. Bitte beachten Sie die Abfragesyntax!", "Fehler",
                BoxIcon::Error);
        return;
    }
    // Counted before the lines are moved into the model.
    const auto count = static_cast<qsizetype>(lines.size());
    m_spareLines = m_results->setLines(std::move(lines));
    m_countLabel->setText(QString::fromLatin1(groupedNumber(count)) + QStringLiteral(" Themen gefunden"));
}

void FulltextDlg2::OnSelectionChanged()
{
    const QModelIndexList selected = m_resultList->selectionModel()->selectedRows();
    // Clearing the selection also arrives here and leaves the view on its topic.
    if (selected.isEmpty())
        return;
    // The line carries the topic's number under UserRole; the view navigates by the text id the
    // database has for it.
    const std::string textId = m_database.topicTextId(selected.first().data(Qt::UserRole).toInt());
    if (!m_view)
        return;
    for (const std::string& term : m_terms)
        m_view->AddHighlightTerm(term);
    m_view->NavigateToTopic(textId);
}

void FulltextDlg2::OnOK()
{
    if (m_resultList->selectionModel()->selectedRows().isEmpty()) {
        invalidSelection(this, BoxIcon::Warning);
        return;
    }
    // close() schedules the deletion of this window, so the view is copied first and no member is
    // read afterwards. The topic itself was already shown when the hit was selected; only the
    // focus moves.
    CNormarisView* view = m_view;
    close();
    if (view)
        view->TakeReadingFocus();
}

void FulltextDlg2::keyPressEvent(QKeyEvent* event)
{
    // Enter on the hits is the OK command; on the query and its options it
    // searches, as a reader expects.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        // Enter on the number pad comes with KeypadModifier. With Ctrl, Shift or Alt the key goes
        // on to QDialog, as does Escape, which closes the window.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (focusWidget() == m_resultList)
                OnOK();
            else
                guarded([this] { OnSearch(); });
            return;
        }
    }
    QDialog::keyPressEvent(event);
}
