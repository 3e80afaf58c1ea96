#include "search/TopicLineModel.h"

#include "text/Encoding.h"

QString fromProgramText(std::string_view text)
{
    // Every Windows-1252 character is one UTF-16 unit.
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* data = out.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        data[i] = QChar(static_cast<char16_t>(ansiCodePoint(static_cast<unsigned char>(text[i]))));
    return out;
}

std::string toProgramText(const QString& text)
{
    std::string out = text.toStdString();
    Utf8ToAnsi(out);
    return out;
}

ResultLines TopicLineModel::setLines(ResultLines lines)
{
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
        return fromProgramText(m_lines.text(row));
    if (role == Qt::UserRole)
        return m_lines.id(row);
    return {};
}
