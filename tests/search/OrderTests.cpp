// The order of the result lines is the German collation of QCollator
// (case ignored, numbers by value), made from the beginnings of their keys
// as from their whole keys, and the lines reach the list views as the
// program's text.

#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "search/ResultLines.h"
#include "search/TopicLineModel.h"
#include "text/Encoding.h"
#include "text/SortKey.h"

namespace {

// The texts (UTF-8) in the order of the German collation of QCollator, case
// ignored, numbers by value; equal ones in the byte order of their program
// text, as the result lines keep them.
std::string collatorOrder(const std::vector<std::string>& texts)
{
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::vector<std::pair<QString, std::string>> sorted;
    for (const std::string& text : texts)
        sorted.emplace_back(QString::fromStdString(text), ansi(text.c_str()));
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
        if (const int c = collator.compare(a.first, b.first))
            return c < 0;
        return a.second < b.second;
    });
    std::string out;
    for (const auto& entry : sorted)
        out += entry.first.toStdString() + '|';
    return out;
}

std::string linesOrder(const std::vector<std::string>& texts)
{
    ResultLines lines;
    for (const std::string& text : texts)
        lines.addUtf8(text.data(), text.size(), 0);
    lines.sort();
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += utf8(std::string(lines.text(i))) + '|';
    return out;
}

}  // namespace

// The fast keys give the order of the German collation of QCollator: words
// and titles as they come in statutes.
TEST(SearchOrder, KeysOrderLikeTheGermanCollation)
{
    const std::vector<std::string> words = {
        "Apotheke", "apotheke", "Arzt", "Ärzte", "ärzte", "Arzte", "Ärztekammer", "Bahn", "Zoll", "zoll", "Öl",
        "Ofen", "oel", "Ol", "Olé", "Ölung", "Über", "uber", "Ubersicht", "Übersicht", "über", "Maß", "Masse",
        "Maße", "Mast", "Maßnahme", "Strasse", "Straße", "Straßenbau", "Strassenbau", "STRASSE", "Æon", "Aeon", "Aero",
        "Œuvre", "Oeuvre", "Ofen", "façade", "Facade", "fácil", "fàcil", "Señor", "Senor", "Søren", "Soren",
        "BGB § 1", "BGB § 10", "BGB § 2", "BGB § 1a", "BGB § 100", "BGB §§ 1 bis 3", "BGB Anlage 2", "BGB",
        "BGB - Teil 1", "BGB (Auszug)", "BGB, Teil", "BGB 2002", "1. BImSchV", "10. BImSchV", "2. BImSchV",
        "§ 3", "„Zitat“ Gesetz", "\"Zitat\"", "Zitat", "€-Gesetz", "Euro", "a b", "ab", "a-b", "a_b", "a.b",
        "x²", "x2", "x3", "Šibenik", "Sibenik", "Zürich", "Zurich", "Zuerich", "Ÿ", "Yacht", "ýa",
        "Ðore", "Dore", "Ðorf", "Dorf", "ƒ", "f", "g", "ƒa", "fb", "Øb", "Oa", "þorn", "Zz", "µ-Gesetz", "™", "Tm", "tn", "",
        "Verordnung über Anlagen", "Verordnung über Arbeitsstätten", "Verordnung zur Änderung", "Verordnung",
        "Verordnungen", "Verordnung 2", "Verordnung 10", "Verordnung 002", "Verordnung 2a",
        // Titles as the statute library has them.
        "ÄApprO 2002 § 10 Meldung und Zulassung zur Prüfung", "ÄApprO 2002 § 9 Zuständige Stelle",
        "ÄApprO 2002 – Approbationsordnung für Ärzte", "ÄApprO 2002 Zweiter Abschnitt - Allgemeine Prüfungsbestimmungen",
        "AbfAEV § 2 Begriffsbestimmungen", "AbfKlärV 2017 Anlage 2 (zu § 3 Abs. 2 Satz 2)", "AbwV Anhang 1",
        "AEG § 1 Zweck", "AEG § 11a", "AEG §§ 26 bis 28 (weggefallen)", "AO § 1 Anwendungsbereich", "AO Inhaltsübersicht",
        "BImSchV 21 § 5 Überwachung", "BImSchV 4 Anhang 1", "4. BImSchV", "GewO§34cDV – Verordnung über die Pflichten",
        "GewO § 34c Immobilienmakler, Darlehensvermittler", "GewO § 34 Pfandleihgewerbe", "InVeKoSV 2015 § 11a",
        "KüchMeistPrV § 12 Wiederholung der Prüfung", "LAP-gbautDV Kapitel 2 - Laufbahnprüfung",
        "LmhFortbPrüfV § 16 Gliederung der Prüfung „Schwerpunktspezifische Verkaufsleitungsqualifikationen“",
        "RheinSchPersV § 7.16 Kosten", "RheinSchPersV § 7.2 Kosten", "TelekAGSa § 22 Jahresabschluß",
        "TelekAGSa § 22 Jahresabschluss", "TPDesign/TSysPlAusbV § 8 Teil 2", "VersMedV Teil A: Allgemeine Grundsätze",
        "Vorschriften mit A", "Vorschriften mit Ä", "Vorschriften mit Z", "WasBauPrV – Verordnung über die Prüfung",
        "ZuV 2020 bei der Erzeugung von Wärme in Kraft-Wärme-Kopplung", "ZPO § 114 Voraussetzungen",
        "ZPO § 114a Änderung", "ZPO Buch 1 Abschnitt 2 Titel 7 (§§ 114 - 127a)",
    };
    EXPECT_EQ(linesOrder(words), collatorOrder(words));
}

// And for every text of up to three pieces from the characters of German
// titles: case, umlauts, ß and ss, digits with and without leading zeros,
// blanks, §, punctuation, quotes and dashes.
TEST(SearchOrder, KeysOrderLikeTheGermanCollationForAllCombinations)
{
    const char* const pieces[] = {"a", "A", "ä", "Ä", "ae", "o", "ö", "s", "ss", "ß", "SS", "é", "1", "2", "10",
                                  "01", " ", "-", "§", ".", "(", "„", "“", "–", "/"};
    std::vector<std::string> texts;
    for (const char* a : pieces)
        for (const char* b : pieces)
            for (const char* c : pieces)
                texts.push_back(std::string(a) + b + c);
    EXPECT_EQ(linesOrder(texts), collatorOrder(texts));
}

// Titles read as UTF-8 are program text as Utf8ToAnsi makes it, and order
// by their whole sort keys, wherever a character falls: in the beginning of
// the key kept for sorting or past it.
TEST(ResultLines, Utf8LinesInTheOrderOfTheirWholeKeys)
{
    const std::string pad = "Abcdefghijklmnopqrstuvwxyz0123456789 ";
    std::vector<std::string> titles = {
        "", "§ 1", "§ 01a", "ÄApprO 2002 § 10", "Straße", "Strasse", "STRASSE", "„Zitat“ – Teil", "€ 100", "Ωmega",
        "😀 x", "bad \xC3( \xFF end", "\xE2\x82", "\xC2\x80\xC2\xA0", "\xF0\x9F\x98", "x\x80\x80\x80y", "ÿŸ™œŒ",
        "1234567890123456789012345678901234567890", "ab\x01" "c\xC2\xAD" "d", std::string("zero\0byte", 9),
    };
    for (std::size_t i = 0, n = titles.size(); i < n; ++i)
        titles.push_back(pad + titles[i]);
    struct Expected {
        std::string key;
        std::string text;
        int id;
    };
    std::vector<Expected> expected;
    ResultLines lines;
    for (const std::string& title : titles) {
        const int id = static_cast<int>(expected.size());
        lines.addUtf8(title.data(), title.size(), id);
        // A zero byte ends a text, as it ends a C string.
        std::string text = title.substr(0, title.find('\0'));
        Utf8ToAnsi(text);
        EXPECT_EQ(lines.text(lines.size() - 1), text) << title;
        Expected line{{}, text, id};
        normaris::text::appendSortKey(text.data(), text.size(), line.key);
        expected.push_back(line);
    }
    std::sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
        return std::tie(a.key, a.text, a.id) < std::tie(b.key, b.text, b.id);
    });
    lines.sort();
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines.id(static_cast<int>(i)), expected[i].id) << i << ": " << titles[expected[i].id];
}

TEST(SearchOrder, ModelShowsProgramText)
{
    const std::string text = ansi("Währung € „Zitat“ Œuvre");
    EXPECT_EQ(toQString(text), QString::fromUtf8("Währung € „Zitat“ Œuvre"));
    EXPECT_EQ(toProgramText(toQString(text)), text);
    EXPECT_EQ(toProgramText(QString::fromUtf8("Ω")), "?");

    TopicLineModel model;
    model.setLines(ResultLines(CIntStringList{{"Zoll", 6}, {ansi("Ärzte"), 4}, {"Arzt", 3}}));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("Arzt"));
    EXPECT_EQ(model.index(1).data().toString(), QString::fromUtf8("Ärzte"));
    EXPECT_EQ(model.index(1).data(Qt::UserRole).toInt(), 4);
    EXPECT_FALSE(model.index(3).data().isValid());
}
