/*
 * Decodes help pages to plain text and scans them for the words of a query. searchHelpPages
 * fetches pages through the caller's reader, helpPageText strips the markup, and helpFileText
 * settles the encoding. Nothing is kept between calls, so a search repeats the reading and the
 * parsing.
 */
#include "helpviewer/HelpSearch.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>

QString helpFileText(const std::string& bytes)
{
    const QByteArray data = QByteArray::fromStdString(bytes);
    QString text = QString::fromUtf8(data);
    // Bytes that are not valid UTF-8 decode to the replacement character, so one bad byte has the
    // whole text decoded again, byte by byte.
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(data);
    return text;
}

QString helpPageText(const std::string& bytes)
{
    QString html = helpFileText(bytes);
    // Only the body is read: the title and styles are no part of the text.
    static const QRegularExpression head(QStringLiteral("<head\\b.*?</head>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    // The back reference makes a script end at its own closing tag, not at a style's.
    static const QRegularExpression hidden(QStringLiteral("<(script|style)\\b.*?</\\1>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    html.remove(head);
    html.remove(hidden);
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

std::vector<HelpHit> searchHelpPages(const std::vector<HelpPageRef>& pages, const HelpPageReader& read,
                                     const QString& query)
{
    std::vector<HelpHit> hits;
    const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || !read)
        return hits;
    for (const HelpPageRef& page : pages) {
        std::string bytes;
        if (!read(page.path, bytes))
            continue;
        const QString text = helpPageText(bytes);
        qsizetype first = -1;
        bool all = true;
        for (const QString& word : words) {
            const qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive);
            if (at < 0) {
                all = false;
                break;
            }
            // The excerpt follows the first word of the query, even if a later word stands earlier
            // in the text.
            if (first < 0)
                first = at;
        }
        if (!all)
            continue;
        // A match at 100 gives characters 60 to 179; a match at 10 starts at 0, without a leading
        // ellipsis.
        const qsizetype from = std::max<qsizetype>(0, first - 40);
        QString excerpt = text.mid(from, 120);
        if (from > 0)
            excerpt.prepend(QStringLiteral("\u2026"));
        if (from + 120 < text.size())
            excerpt.append(QStringLiteral("\u2026"));
        hits.push_back({page.path, page.name, excerpt});
    }
    return hits;
}
