#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

// Pieces of the scripts the viewer runs in its pages.

// A JavaScript string literal of a text, safe to embed in a script.
inline QString scriptLiteral(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A script of the program's resources (":/normaris/viewer/..."), trimmed.
inline QString scriptResource(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()).trimmed();
}
