#include "search/TopicLineModel.h"

ResultLines TopicLineModel::setLines(ResultLines lines)
{
    // Sorting comes before the reset, so m_lines goes straight from one sorted list to the next;
    // after the swap, lines holds the old list.
    lines.sort();
    beginResetModel();
    std::swap(m_lines, lines);
    endResetModel();
    return lines;
}

int TopicLineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant TopicLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= m_lines.size())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    // Converted when shown, so that a long list costs nothing for the rows
    // nobody scrolls to.
    if (role == Qt::DisplayRole)
        return toQString(m_lines.text(row));
    if (role == Qt::UserRole)
        return m_lines.id(row);
    return {};
}
