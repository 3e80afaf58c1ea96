#pragma once

// Shared by the printing tests: PDFs read back with pdftotext, the print
// dialog stood in for, the print command run with one of its buttons, and a
// print run on a library the program is started with.

#include <QApplication>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEnginePage>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "services/AppFunctions.h"
#include "tests/support/ProgramWindow.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisView.h"
#include "viewer/Pall.h"
#include "viewer/Printing.h"

namespace printtest {

using namespace viewertest;
namespace fs = std::filesystem;

inline const QString footer = QStringLiteral("NORMARIS - Klarwerk");
inline const QString oneTopicMessage =
    text("Diese Vorschrift besteht nur aus der aktuellen Seite. Bitte wählen Sie die Option \"Aktuelle Seite\".");

// A PDF read back: its text per page, and whether text runs under the footer.
struct PdfText {
    QStringList pages;
    int footers = 0;          // pages whose lowest line is the footer
    int textUnderFooter = 0;  // words at or below the footer's top
    QStringList numbers;      // per page: the words beside the footer ("Seite 1 von 3")
    QList<double> numberOffsets;  // how far the number's line lies from the footer's

    QString all() const { return pages.join(QLatin1Char('\n')); }
};

inline PdfText readPdf(const QString& path)
{
    PdfText result;
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!text.waitForFinished(60000))
        return result;
    result.pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!result.pages.isEmpty() && result.pages.last().trimmed().isEmpty())
        result.pages.removeLast();

    QProcess boxes;
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!boxes.waitForFinished(60000))
        return result;
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    static const QRegularExpression pageExpression(QStringLiteral("<page [^>]*>(.*?)</page>"),
                                                   QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression wordExpression(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    struct Word {
        double left, top, bottom;
        QString text;
        double right;
    };
    QList<QList<Word>> pages;
    for (auto page = pageExpression.globalMatch(html); page.hasNext();) {
        const QString content = page.next().captured(1);
        QList<Word> words;
        for (auto word = wordExpression.globalMatch(content); word.hasNext();) {
            const auto match = word.next();
            words.append({match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(4).toDouble(),
                          match.captured(5), match.captured(3).toDouble()});
        }
        pages.append(words);
    }
    // The first line of a page may leave a clipped sliver of a tall letter
    // ("Ä") at the foot of the page before; pdftotext reads it as a word.
    auto sliverOfNextPage = [&](qsizetype page, const Word& word) {
        if (page + 1 >= pages.size())
            return false;
        for (const Word& next : pages[page + 1])
            if (next.top < 60 && std::abs(next.left - word.left) < 0.5 && next.text.startsWith(word.text))
                return true;
        return false;
    };
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QList<Word>& words = pages[p];
        double footerTop = -1;
        for (const Word& word : words)
            if (word.text == QLatin1String("Klarwerk"))
                footerTop = std::max(footerTop, word.top);
        if (footerTop < 0) {
            result.numbers << QString();
            continue;
        }
        // The page number shares the footer's line, on the right.
        QStringList number;
        double numberTop = 0;
        for (const Word& word : words) {
            if (word.left > 200 && std::abs(word.top - footerTop) < 3) {
                number << word.text;
                numberTop = word.top;
            }
        }
        result.numbers << number.join(QLatin1Char(' '));
        result.numberOffsets << (number.isEmpty() ? 99.0 : std::abs(numberTop - footerTop));
        bool lowest = true;
        for (const Word& word : words) {
            if (word.text == QLatin1String("NORMARIS") || word.text == QLatin1String("-") ||
                word.text == QLatin1String("Klarwerk") || sliverOfNextPage(p, word) ||
                (word.left > 200 && std::abs(word.top - footerTop) < 3))
                continue;
            if (word.bottom > footerTop) {
                lowest = false;
                ++result.textUnderFooter;
            }
        }
        if (lowest)
            ++result.footers;
    }
    return result;
}

// Every page carries "Seite N von M" on the footer's line, N counted over
// the document (first: the number of the first page in the file).
inline bool numbered(const PdfText& pdf, int total, int first = 1)
{
    for (qsizetype i = 0; i < pdf.pages.size(); ++i) {
        const QString expected = QStringLiteral("Seite %1 von %2").arg(first + i).arg(total);
        if (i >= pdf.numbers.size() || pdf.numbers[i] != expected || pdf.numberOffsets[i] > 1.5) {
            qWarning() << "page" << i + 1 << pdf.numbers.value(i) << "expected" << expected;
            return false;
        }
    }
    return !pdf.pages.isEmpty();
}

// Stands in for the print dialog: records its calls and answers with the
// settings the test chose.
struct FakePrintDialog {
    FakePrintDialog()
    {
        settings.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 15, 12),
                                      QPageLayout::Millimeter);
        m_previous = setPrintDialogFunction([this](PrintSettings& out, const QString& name, QWidget* owner) {
            names << name;
            owners << owner;
            if (during)
                during();
            out = settings;
            return accept;
        });
    }
    ~FakePrintDialog() { setPrintDialogFunction(m_previous); }

    PrintSettings settings;
    bool accept = true;
    std::function<void()> during;
    QStringList names;
    QList<QWidget*> owners;

private:
    PrintDialogFunction m_previous;
};

// Runs `act` on the print command's dialog once it is up.
inline void whenPallShows(std::function<void(CPall*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<CPall*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start(10);
}

// The print command with one of the dialog's buttons.
inline void printWith(CMainFrame* frame, const char* button)
{
    whenPallShows([button](CPall* dialog) {
        QPushButton* which = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        QVERIFY(which);
        QVERIFY(dialog->waitLabel()->isHidden());
        which->click();
    });
    frame->OnCommand(cmd::Print);
}

inline QString scriptText(QWebEnginePage* page, const QString& script) { return runScript(page, script).toString(); }

// A print run on the library the program was started with.
class PrintFixture {
public:
    bool start(const fs::path& program)
    {
        OverrideModuleDirectory(program.string());
        return normaris::test::startProgram(frame, view);
    }
    void stop() { normaris::test::stopProgram(); }
    bool show(const std::string& id)
    {
        view->NavigateToTopic(id);
        return waitForTopic(view, QString::fromStdString(id));
    }

    CMainFrame* frame = nullptr;
    CNormarisView* view = nullptr;
};

// The demo library and a statute of the corpus printed whole
// (LibraryPrintTest.cpp).
int runLibraryPrintTests(int argc, char** argv);

}  // namespace printtest
