// The order of the result lines is the German collation of QCollator
// (case ignored, numbers by value), and the lines reach the list views as
// the program's text.

#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

#include "search/ResultLines.h"
#include "search/TopicLineModel.h"
#include "store/Encoding.h"

// The fast keys give the order of the German collation of QCollator.
TEST(SearchOrder, KeysOrderLikeTheGermanCollation)
{
    const char* const words[] = {
        "Apotheke", "apotheke", "Arzt", "Ärzte", "ärzte", "Arzte", "Ärztekammer", "Bahn", "Zoll", "zoll", "Öl",
        "Ofen", "oel", "Ol", "Olé", "Ölung", "Über", "uber", "Ubersicht", "Übersicht", "über", "Maß", "Masse",
        "Maße", "Mast", "Maßnahme", "Strasse", "Straße", "Straßenbau", "Strassenbau", "Æon", "Aeon", "Aero",
        "Œuvre", "Oeuvre", "Ofen", "façade", "Facade", "fácil", "fàcil", "Señor", "Senor", "Søren", "Soren",
        "BGB § 1", "BGB § 10", "BGB § 2", "BGB § 1a", "BGB § 100", "BGB §§ 1 bis 3", "BGB Anlage 2", "BGB",
        "BGB - Teil 1", "BGB (Auszug)", "BGB, Teil", "BGB 2002", "1. BImSchV", "10. BImSchV", "2. BImSchV",
        "§ 3", "„Zitat“ Gesetz", "\"Zitat\"", "Zitat", "€-Gesetz", "Euro", "a b", "ab", "a-b", "a_b", "a.b",
        "x²", "x2", "x3", "Šibenik", "Sibenik", "Zürich", "Zurich", "Zuerich", "Ÿ", "Yacht", "ýa",
        "Ðore", "Dore", "Ðorf", "Dorf", "ƒ", "f", "g", "ƒa", "fb", "Øb", "Oa", "þorn", "Zz", "µ-Gesetz", "™", "Tm", "tn", "",
        "Verordnung über Anlagen", "Verordnung über Arbeitsstätten", "Verordnung zur Änderung", "Verordnung",
        "Verordnungen", "Verordnung 2", "Verordnung 10", "Verordnung 002", "Verordnung 2a",
    };
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::vector<QString> expected;
    for (const char* word : words)
        expected.push_back(QString::fromUtf8(word));
    std::stable_sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
        if (const int c = collator.compare(a, b))
            return c < 0;
        return a < b;
    });
    ResultLines lines;
    for (const char* word : words)
        lines.add(ansi(word), 0);
    lines.sort();
    std::string actual;
    for (std::size_t i = 0; i < lines.size(); ++i)
        actual += utf8(std::string(lines.text(i))) + '|';
    std::string wanted;
    for (const QString& text : expected)
        wanted += text.toStdString() + '|';
    EXPECT_EQ(actual, wanted);
}

TEST(SearchOrder, ModelShowsProgramText)
{
    const std::string text = ansi("Währung € „Zitat“ Œuvre");
    EXPECT_EQ(fromProgramText(text), QString::fromUtf8("Währung € „Zitat“ Œuvre"));
    EXPECT_EQ(toProgramText(fromProgramText(text)), text);
    EXPECT_EQ(toProgramText(QString::fromUtf8("Ω")), "?");

    TopicLineModel model;
    model.setLines(ResultLines(CIntStringList{{"Zoll", 6}, {ansi("Ärzte"), 4}, {"Arzt", 3}}));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("Arzt"));
    EXPECT_EQ(model.index(1).data().toString(), QString::fromUtf8("Ärzte"));
    EXPECT_EQ(model.index(1).data(Qt::UserRole).toInt(), 4);
    EXPECT_FALSE(model.index(3).data().isValid());
}
