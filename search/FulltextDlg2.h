#pragma once

#include <QDialog>
#include <QPointer>

#include <string>
#include <vector>

#include "search/ResultLines.h"

class CNormarisView;
class ContentDatabase;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class TopicLineModel;

// The full-text search window "Volltextsuche": modeless, any number open at
// once, each with its own query, options, results and terms; it frees itself
// when closed. Selecting a hit queues the search words for marking and shows
// the topic in the view; the window stays open.
class FulltextDlg2 : public QDialog {
    Q_OBJECT
public:
    FulltextDlg2(ContentDatabase& database, CNormarisView* view, QWidget* owner);
    ~FulltextDlg2() override;

    // Button "Suchen".
    void OnSearch();
    // The OK command (its button "Anzeigen" is hidden): closes the window
    // when a hit is selected.
    void OnOK();

    QLineEdit* queryField() const { return m_queryField; }
    QPushButton* searchButton() const { return m_searchButton; }
    // 0 "Alle Wörter (AND)", 1 "Mindestens ein Wort (OR)", 2 "Phrasensuche".
    QRadioButton* optionButton(int option) const;
    QComboBox* modeBox() const { return m_modeBox; }
    QCheckBox* expertBox() const { return m_expertBox; }
    QListView* resultList() const { return m_resultList; }
    TopicLineModel* results() const { return m_results; }
    QLabel* countLabel() const { return m_countLabel; }
    QPushButton* helpButton() const { return m_helpButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    // The words of the latest search attempt, program text.
    const std::vector<std::string>& terms() const { return m_terms; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateData();
    void OnExpertClicked();
    void OnOptionClicked(int option);
    void OnSelectionChanged();

    ContentDatabase& m_database;
    QPointer<CNormarisView> m_view;

    QListView* m_resultList = nullptr;
    TopicLineModel* m_results = nullptr;
    // The lines shown before the last search, emptied and refilled by the next.
    ResultLines m_spareLines;
    std::vector<std::string> m_terms;
    QLabel* m_countLabel = nullptr;
    std::string m_query;
    int m_option = 0;
    int m_mode = 0;
    bool m_expert = false;

    QLineEdit* m_queryField = nullptr;
    QPushButton* m_searchButton = nullptr;
    QButtonGroup* m_options = nullptr;
    QComboBox* m_modeBox = nullptr;
    QCheckBox* m_expertBox = nullptr;
    QPushButton* m_helpButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
