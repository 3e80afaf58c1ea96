/*
 * Offers topics or categories in a sorted list and keeps the id of the line the user chooses. The
 * constructors build the widgets with sortedListBox and layOut; the two derived topic dialogs and
 * CCategories then query the database and hand the result to a TopicLineModel. OnOK reads the id
 * through selectedId and closes the dialog only when a line is selected. The chosen id is 0 until
 * then, so it means something only after the dialog was accepted.
 */
#include "search/TopicListDlg.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "search/DialogSupport.h"
#include "search/TopicLineModel.h"
#include "store/ContentDatabase.h"

using namespace searchui;

namespace {

QListView* sortedListBox(QWidget* parent, TopicLineModel* model)
{
    auto* list = new QListView(parent);
    // One row's size serves for all, so the view need not fetch the text of each row to lay out a
    // long list.
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setModel(model);
    return list;
}

// The list above, the two buttons below on the right.
void layOut(QDialog* dialog, QListView* list, QPushButton* ok, QPushButton* cancel)
{
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Buttons in a dialog are auto-default in Qt; without this, the cancel button would take over
    // the Enter key while it has the focus.
    cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

// Item data of the selected line, or false when none is selected.
bool selectedId(const QListView* list, int& id)
{
    // id is written only when a line is selected, so a call that returns false leaves the previous
    // value as it was.
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return false;
    id = rows.first().data(Qt::UserRole).toInt();
    return true;
}

}  // namespace

// ------------------------------------------------------------ topic list

CTopicListDlg::CTopicListDlg(ContentDatabase& database, QWidget* parent) : QDialog(parent), m_database(database)
{
    setObjectName(QStringLiteral("topicList"));
    setWindowTitle(QStringLiteral("Gefundene Themen"));
    setSizeGripEnabled(true);
    m_topics = new TopicLineModel(this);
    m_topicList = sortedListBox(this, m_topics);
    m_topicList->setObjectName(QStringLiteral("topics"));
    auto* ok = new QPushButton(QStringLiteral("Anzeigen"), this);
    layOut(this, m_topicList, ok, new QPushButton(QStringLiteral("Abbrechen"), this));
    setDialogFrame(this, 221, 126);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_topicList, &QAbstractItemView::doubleClicked, this, [this] { OnOK(); });
}

// The model reset drops the selection, so a line must be chosen again after each call.
void CTopicListDlg::FillTopics(const CIntStringList& topics) { m_topics->setLines(ResultLines(topics)); }

std::string CTopicListDlg::GetSelectedTextID() { return m_database.topicTextId(m_chosenTopicId); }

void CTopicListDlg::OnOK()
{
    if (!selectedId(m_topicList, m_chosenTopicId)) {
        invalidSelection(this, BoxIcon::Warning);
        return;
    }
    accept();
}

CKeywordTopicsDlg::CKeywordTopicsDlg(ContentDatabase& database, int keywordId, QWidget* parent)
    : CTopicListDlg(database, parent), m_keywordId(keywordId)
{
    // The base constructor has already built the list and its model, so they can be filled here.
    CIntStringList topics;
    m_database.listKeywordTopics(m_keywordId, topics);
    FillTopics(topics);
}

CCategoryItemDlg::CCategoryItemDlg(ContentDatabase& database, int categoryId, const std::string& categoryType,
                                   QWidget* parent)
    : CTopicListDlg(database, parent), m_categoryId(categoryId), m_categoryType(categoryType)
{
    CIntStringList topics;
    // An id of 0 or more wins even if a type is given as well; the type counts only for a negative
    // id.
    if (m_categoryId >= 0)
        m_database.listCategoryTopics(m_categoryId, topics);
    else if (!m_categoryType.empty())
        m_database.listCategoryTypeTopics(m_categoryType, topics);
    FillTopics(topics);
}

// ------------------------------------------------------------ categories

CCategories::CCategories(ContentDatabase& database, const std::string& categoryType, QWidget* parent)
    : QDialog(parent), m_categoryType(categoryType)
{
    setObjectName(QStringLiteral("categories"));
    setWindowTitle(QStringLiteral("Kategorieauswahl"));
    setSizeGripEnabled(true);
    m_categories = new TopicLineModel(this);
    m_categoryList = sortedListBox(this, m_categories);
    m_categoryList->setObjectName(QStringLiteral("categoryList"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    layOut(this, m_categoryList, ok, new QPushButton(QStringLiteral("Abbrechen"), this));
    setDialogFrame(this, 211, 94);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_categoryList, &QAbstractItemView::doubleClicked, this, [this] { OnDoubleClicked(); });

    CIntStringList found;
    database.listCategories(m_categoryType, found);
    // The extra line carries allCategories (-1), a value that CCategoryItemDlg takes as a request
    // for a whole type. setLines sorts it in with the others, so standing first here gives it no
    // fixed place at the top.
    CIntStringList lines{{ansi("Alle Vorschriften"), allCategories}};
    lines.insert(lines.end(), found.begin(), found.end());
    m_categories->setLines(ResultLines(lines));
}

void CCategories::OnOK()
{
    if (!selectedId(m_categoryList, m_chosenCategoryId)) {
        invalidSelection(this, BoxIcon::Warning);
        return;
    }
    accept();
}

void CCategories::OnDoubleClicked()
{
    // Unlike OnOK, a double click with nothing selected is ignored without a message.
    if (selectedId(m_categoryList, m_chosenCategoryId))
        accept();
}
