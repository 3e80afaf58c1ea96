/*
 * Builds lists of text and id from database results, sorts them in German order and shows them
 * through a Qt list model. topicLines and readFullTextRows turn Windows-1252 or UTF-8 input into
 * QString lines, and setLines passes its lines through sortTopicLines before a view sees them.
 * readFullTextRows itself keeps the order of the query.
 */
#include "search/TopicLines.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

#include "store/CppSQLite3.h"
#include "store/Encoding.h"

QString fromProgramText(const std::string& text)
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
    // toStdString gives UTF-8, which Utf8ToAnsi then converts in place.
    std::string out = text.toStdString();
    Utf8ToAnsi(out);
    return out;
}

void sortTopicLines(TopicLines& lines)
{
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    // One key per line; comparing keys is a byte comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(lines.size());
    for (const TopicLine& line : lines)
        keys.push_back(collator.sortKey(line.text));
    // Indices are sorted instead of lines, so keys[i] keeps belonging to lines[i]. With "§ 10" at
    // 0 and "§ 2" at 1, order ends as {1, 0} and the lines are moved out in that sequence.
    std::vector<std::size_t> order(lines.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const int c = keys[a].compare(keys[b]))
            return c < 0;
        // Texts with equal keys, such as ABC and abc, are told apart by their UTF-16 units and
        // then by id, so the result does not depend on the input order.
        if (const int c = lines[a].text.compare(lines[b].text))
            return c < 0;
        return lines[a].id < lines[b].id;
    });
    TopicLines sorted;
    sorted.reserve(lines.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(lines[i]));
    lines.swap(sorted);
}

TopicLines topicLines(const CIntStringList& list)
{
    TopicLines lines;
    lines.reserve(list.size());
    for (const CIntString& item : list)
        lines.push_back({fromProgramText(item.text), item.value});
    return lines;
}

void readFullTextRows(CppSQLite3Query& query, TopicLines& lines)
{
    std::string title;
    // Reading starts at the row the query stands on and leaves the query at its end.
    for (; !query.atEnd(); query.next()) {
        title = query.textValue(1, "");
        Utf8ToAnsi(title);
        lines.push_back({fromProgramText(title), query.intValue(0, 0)});
    }
}

void TopicLineModel::setLines(TopicLines lines)
{
    sortTopicLines(lines);
    beginResetModel();
    m_lines.swap(lines);
    endResetModel();
}

int TopicLineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant TopicLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= m_lines.size())
        return {};
    const TopicLine& line = m_lines[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return line.text;
    if (role == Qt::UserRole)
        return line.id;
    return {};
}
