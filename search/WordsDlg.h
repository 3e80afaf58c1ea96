#pragma once

#include <memory>

#include "search/KeywordOrder.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QElapsedTimer>
#include <QTableView>

#include <functional>
#include <string>

#include "store/IntString.h"

class ContentDatabase;
class QLineEdit;
class QPushButton;
class CWordsDlg;

// Rows of the word list, asked for by the view as it paints them and taken
// from the dialog's row cache.
class CWordListModel : public QAbstractListModel {
public:
    explicit CWordListModel(CWordsDlg* dialog);

    void setRowCountOnce(int rows);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    CWordsDlg* m_dialog;
    int m_rows = 0;
};

// The word list: one column, no header, one row selectable. Before it paints
// it announces the rows it is about to show, and its type-ahead asks the
// dialog for the row of the typed letters.
class CWordList : public QTableView {
    Q_OBJECT
public:
    explicit CWordList(QWidget* parent = nullptr);

    // The rows painted next, [from, to).
    std::function<void(int from, int to)> cacheHint;
    // Row for the letters typed into the list.
    std::function<int(const QString& typed)> findRow;
    // A row chosen by the list's own type-ahead.
    std::function<void(int row)> rowFound;

    void keyboardSearch(const QString& search) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_typed;
    QElapsedTimer m_sinceTyped;
};

// A long, sorted word list that is never loaded whole: rows are fetched in
// windows into a cache as the list shows them, and typing into the field
// above moves the selection to the matching place.
class CWordsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int window = 40;  // rows fetched for one missing row

    explicit CWordsDlg(QWidget* parent = nullptr);

    int chosenId() const { return m_chosenId; }
    const std::string& chosenText() const { return m_chosenText; }
    const std::string& typedText() const { return m_typedText; }

    QLineEdit* field() const { return m_field; }
    CWordList* wordList() const { return m_wordList; }
    const KeywordCache& cache() const { return m_cache; }

    // The text of row `row` for display (program text), fetched if missing.
    const std::string& RowText(int row);
    void OnCacheHint(int from, int to);
    // The text of the field changed by the user.
    void OnFieldEdited();
    // Button "Anzeigen" or a double click.
    void OnOK();

protected:
    virtual int FindItemIndex(const std::string& typedText) = 0;
    virtual void LoadRange(int from, int to) = 0;
    virtual void LoadItemCount() = 0;

    // Called by the subclass's constructor, once it can load.
    void Initialize();
    void SetItemCount(int count);
    KeywordCache& Cache() { return m_cache; }

    void showEvent(QShowEvent* event) override;

private:
    void SelectRow(int row);
    void OnRowClicked();
    // Runs a load; a failure is reported once and stops further loading.
    template <typename F>
    void Load(F&& load);

    int m_chosenId = 0;
    std::string m_chosenText;
    std::string m_typedText;
    KeywordCache m_cache;
    CWordList* m_wordList = nullptr;
    CWordListModel* m_model = nullptr;
    QLineEdit* m_field = nullptr;
    bool m_loadFailed = false;
};

// "Stichwortsuche" on the keywords of the content database.
class CKeywordsDlg : public CWordsDlg {
    Q_OBJECT
public:
    CKeywordsDlg(ContentDatabase& database, QWidget* parent = nullptr);

protected:
    int FindItemIndex(const std::string& typedText) override;
    void LoadRange(int from, int to) override;
    void LoadItemCount() override;

private:
    ContentDatabase& m_database;
    std::unique_ptr<search::KeywordOrder> m_order;
};
