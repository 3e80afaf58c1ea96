#pragma once

#include <QAbstractListModel>
#include <QString>

#include <string>
#include <string_view>

#include "search/ResultLines.h"
#include "text/QtText.h"

// A sorted list box: lines shown by their text, the id as Qt::UserRole.
class TopicLineModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces all lines at once and sorts them; returns the lines shown
    // until now, whose buffers the next list can reuse.
    ResultLines setLines(ResultLines lines);
    const ResultLines& lines() const { return m_lines; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    ResultLines m_lines;
};
