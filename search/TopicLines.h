#pragma once

// Lines of the search's result lists (Qt Core only, so that the command line
// prints them in the windows' order): a text and a topic, keyword or
// category id, sorted the way a German reader expects of an alphabetical list
// that ignores case.

#include <QAbstractListModel>
#include <QString>

#include <string>
#include <vector>

#include "store/IntString.h"

class CppSQLite3Query;

struct TopicLine {
    QString text;
    int id = 0;
};
using TopicLines = std::vector<TopicLine>;

// Program text (Windows-1252) and Qt strings; characters Windows-1252 lacks
// become '?'.
QString fromProgramText(const std::string& text);
std::string toProgramText(const QString& text);

// German collation ignoring case (umlauts beside their base letters, ß as
// ss, numbers by value); equal texts keep the order of their ids.
void sortTopicLines(TopicLines& lines);

TopicLines topicLines(const CIntStringList& list);

// Appends the rows of a full-text query in the order it yields them: the
// title (NULL: empty) converted to program text, the topic id (NULL: 0).
void readFullTextRows(CppSQLite3Query& query, TopicLines& lines);

// A sorted list box: lines shown by their text, the id as Qt::UserRole.
class TopicLineModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces all lines at once and sorts them.
    void setLines(TopicLines lines);
    const TopicLines& lines() const { return m_lines; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    TopicLines m_lines;
};
