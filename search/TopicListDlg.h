#pragma once

#include <QDialog>

#include <string>

#include "store/IntString.h"

class ContentDatabase;
class QListView;
class TopicLineModel;

// "Gefundene Themen": a sorted list of topics; OK or a double click chooses one.
class CTopicListDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTopicListDlg(ContentDatabase& database, QWidget* parent = nullptr);

    void FillTopics(const CIntStringList& topics);
    // Text id of the chosen topic; DataNotFoundException when it has none.
    std::string GetSelectedTextID();
    int chosenTopicId() const { return m_chosenTopicId; }

    QListView* topicList() const { return m_topicList; }
    TopicLineModel* topics() const { return m_topics; }

    // Button "Anzeigen" or a double click.
    void OnOK();

protected:
    ContentDatabase& m_database;

private:
    QListView* m_topicList = nullptr;
    TopicLineModel* m_topics = nullptr;
    int m_chosenTopicId = 0;
};

// The topics that carry one keyword.
class CKeywordTopicsDlg : public CTopicListDlg {
    Q_OBJECT
public:
    CKeywordTopicsDlg(ContentDatabase& database, int keywordId, QWidget* parent = nullptr);

private:
    int m_keywordId;
};

// The topics of one category (id 0 or greater), or of all categories of a
// type (id -1); with neither the list stays empty.
class CCategoryItemDlg : public CTopicListDlg {
    Q_OBJECT
public:
    CCategoryItemDlg(ContentDatabase& database, int categoryId, const std::string& categoryType,
                     QWidget* parent = nullptr);

private:
    int m_categoryId;
    std::string m_categoryType;
};

// "Kategorieauswahl": the categories of one type and "Alle Vorschriften".
class CCategories : public QDialog {
    Q_OBJECT
public:
    static constexpr int allCategories = -1;

    CCategories(ContentDatabase& database, const std::string& categoryType, QWidget* parent = nullptr);

    int chosenCategoryId() const { return m_chosenCategoryId; }
    QListView* categoryList() const { return m_categoryList; }
    TopicLineModel* categories() const { return m_categories; }

    // Button "OK".
    void OnOK();

private:
    void OnDoubleClicked();

    int m_chosenCategoryId = 0;
    QListView* m_categoryList = nullptr;
    TopicLineModel* m_categories = nullptr;
    std::string m_categoryType;
};
