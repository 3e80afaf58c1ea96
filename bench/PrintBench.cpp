// Printing a whole statute of a library to PDF, from the print command to
// the written file: time, pages, memory of the program and of the browser's
// processes, and how the window kept painting meanwhile. The floor is the
// same command printing the statute's first page alone.
//
//   normaris_print_bench PROGRAM_DIR [TOPIC]   (default topic: bgb)
//
// PROGRAM_DIR holds normaris.dat (scripts/statutes.sh builds build/statutes).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "app/NormarisApp.h"
#include "content/qt/ContentSchemes.h"
#include "services/AppFunctions.h"
#include "store/MessageBox.h"
#include "viewer/Commands.h"
#include "viewer/MainFrame.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisView.h"
#include "viewer/Pall.h"
#include "viewer/Printing.h"

namespace {

// Resident and peak memory (kB) of a process, from /proc.
std::pair<long, long> memoryOf(const QString& pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    long rss = 0, peak = 0;
    if (!status.open(QIODevice::ReadOnly))
        return {0, 0};
    // A value stands as "VmRSS:   123456 kB": six characters are the name and colon, and the first
    // word after them is the number. A process that has ended meanwhile gives 0 for both.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            rss = line.mid(6).trimmed().split(' ').value(0).toLong();
        else if (line.startsWith("VmHWM:"))
            peak = line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return {rss, peak};
}

// Parent process id from /proc; empty when the process is gone, which ends the climb in
// children().
QString parentOf(const QString& pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("PPid:"))
            return QString::fromLatin1(line.mid(5).trimmed());
    return {};
}

// The browser's processes (descendants of this one) with their kind.
std::map<QString, QString> children()
{
    std::map<QString, QString> result;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        pid.toLong(&number);
        if (!number || pid == self)
            continue;
        // Climbs from each process through its ancestors, since the browser's helpers need not be
        // direct children: 300 with parent 200, whose parent is this program, is found at the
        // second step. Reaching 0 or 1 means it does not descend from this program.
        for (QString up = parentOf(pid); !up.isEmpty() && up != QLatin1String("0") && up != QLatin1String("1");
             up = parentOf(up)) {
            if (up == self) {
                QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
                command.open(QIODevice::ReadOnly);
                QString kind = QStringLiteral("?");
                for (const QByteArray& argument : command.readAll().split('\0'))
                    if (argument.startsWith("--type="))
                        kind = QString::fromLatin1(argument.mid(7));
                result[pid] = kind;
                break;
            }
        }
    }
    return result;
}

// Resident memory of the browser's processes, kB.
long childrenResident()
{
    // Memory shared between the processes counts once for each of them, so the sum can exceed what
    // they really occupy.
    long total = 0;
    for (const auto& [pid, kind] : children())
        total += memoryOf(pid).first;
    return total;
}

// Repaints as often as it can and notes the longest wait between two paints.
class Ticker : public QWidget {
public:
    Ticker()
    {
        resize(120, 40);
        // The timer runs on the window's own thread, so whatever holds up the event loop also
        // holds up the paints and shows as a long gap.
        connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
        m_timer.start(16);
    }
    // Starts a new measurement; until the first call the clock is not valid and paints are counted
    // without gaps. The first gap runs from here to the next paint.
    void reset()
    {
        paints = 0;
        longest = 0;
        slow = 0;
        m_clock.start();
    }
    int paints = 0;
    qint64 longest = 0;  // ms
    int slow = 0;        // waits over 100 ms

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), (paints & 1) ? Qt::darkBlue : Qt::darkGreen);
        if (m_clock.isValid()) {
            const qint64 gap = m_clock.restart();
            longest = std::max(longest, gap);
            if (gap > 100)
                ++slow;
        }
        ++paints;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// Figures of one print command; pages is -1 when they could not be counted.
struct Run {
    double seconds = 0;
    int pages = 0;
    long peakChildren = 0;  // kB, all of them together
    long peakNewChild = 0;  // kB, the largest process started for the job
    int paints = 0;
    qint64 longestPaintGap = 0;
    int slowPaints = 0;
};

// Asks the external tool pdfinfo. A tool that does not start, takes over a minute or prints no
// Pages line gives -1.
int pagesOf(const QString& pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(60000))
        return -1;
    for (const QByteArray& line : info.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The print command with one of its dialog's buttons, to a PDF file.
Run printWith(CMainFrame* frame, const char* button, const QString& pdf, Ticker& ticker)
{
    // The command is called directly and the figures rely on it returning only when the file is
    // written. What must happen meanwhile, the click in its dialog and the memory samples, hangs
    // on timers that fire while the command lets events run.
    Run run;
    // The function stays installed after this returns, so it holds its own copy of the path; the
    // next run replaces it.
    setPrintDialogFunction([pdf](PrintSettings& settings, const QString&, QWidget*) {
        settings.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 15, 12),
                                      QPageLayout::Millimeter);
        settings.outputFile = pdf;
        return true;
    });
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&press, button] {
        // With no dialog yet, or another modal one, the cast gives null and the timer tries again
        // 5 ms later.
        if (auto* dialog = qobject_cast<CPall*>(QApplication::activeModalWidget())) {
            // Stopped before the click, since the click may itself run events, and a further tick
            // would press again while the dialog is still up.
            press.stop();
            dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        }
    });
    long peak = 0;
    std::map<QString, long> before;
    for (const auto& [pid, kind] : children())
        before[pid] = 0;
    std::map<QString, long> started;  // peak of each process that is new
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        peak = std::max(peak, childrenResident());
        // The kernel keeps each process's peak, so a sample every 100 ms misses only what came
        // after the last look. The maximum keeps the figure when a process has ended and reads as
        // 0.
        for (const auto& [pid, kind] : children())
            if (!before.count(pid))
                started[pid] = std::max(started[pid], memoryOf(pid).second);
    });
    press.start(5);
    sample.start(100);
    ticker.reset();
    QElapsedTimer clock;
    clock.start();
    frame->OnCommand(cmd::Print);
    run.seconds = clock.nsecsElapsed() / 1e9;
    sample.stop();
    // One more look, for a job that was over before the first sample.
    run.peakChildren = std::max(peak, childrenResident());
    for (const auto& [pid, high] : started)
        run.peakNewChild = std::max(run.peakNewChild, high);
    run.paints = ticker.paints;
    run.longestPaintGap = ticker.longest;
    run.slowPaints = ticker.slow;
    // Counted after the clock was read, so pdfinfo does not add to the time.
    run.pages = pagesOf(pdf);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Aufruf: normaris_print_bench PROGRAMMORDNER [THEMA]\n");
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerContentSchemes();
    CNormarisApp app(argc, argv);
    // A box would wait for a click nobody gives; its text goes to stderr and the answer is Ok.
    setMessageBoxFunction([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "Meldung: %s\n", request.text.c_str());
        return BoxResult::Ok;
    });
    const std::string program = argv[1];
    const std::string topic = argc > 2 ? argv[2] : "bgb";
    OverrideModuleDirectory(program);
    if (!app.InitInstance({QString::fromStdString(topic)}))
        return 1;
    CMainFrame* frame = app.mainFrame();
    CNormarisView* view = frame->GetActiveView();
    QElapsedTimer wait;
    wait.start();
    // Start-up may return before the page is there, so events run until the document names the
    // topic. After 30 s the bench goes on regardless.
    while (view->GetDocument()->m_currentTopic != topic && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    Ticker ticker;
    ticker.show();

    QTemporaryDir scratch;
    // A third argument keeps the two PDFs in that folder, for reading.
    const long before = memoryOf(QString::number(QCoreApplication::applicationPid())).first;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : scratch.path();
    const Run page = printWith(frame, "currentPage", folder + QStringLiteral("/seite.pdf"), ticker);
    const Run whole = printWith(frame, "wholeRegulation", folder + QStringLiteral("/gesamt.pdf"), ticker);
    // The peak covers the whole life of the program, start-up and the single page included, while
    // "before" is the resident size ahead of both jobs.
    const auto own = memoryOf(QString::number(QCoreApplication::applicationPid()));

    std::printf("Druck der gesamten Vorschrift %s (%s)\n", topic.c_str(), program.c_str());
    std::printf("  Befehl bis PDF:        %8.2f s, %d Seiten, %.1f ms je Seite\n", whole.seconds, whole.pages,
                whole.pages > 0 ? whole.seconds * 1000 / whole.pages : 0.0);
    std::printf("  Boden (erste Seite):   %8.2f s, %d Seiten\n", page.seconds, page.pages);
    // With 120 s for 1200 pages against 2 s for one page this prints 60.0 x, and per page 0.1 / 2
    // = 0.05 x.
    std::printf("  Verhaeltnis:           %8.1f x (je Seite %.2f x)\n", whole.seconds / page.seconds,
                page.pages > 0 && whole.pages > 0
                    ? (whole.seconds / whole.pages) / (page.seconds / page.pages)
                    : 0.0);
    std::printf("  Speicher Programm:     %8ld MB vorher, %ld MB Spitze\n", before / 1024, own.second / 1024);
    std::printf("  Speicher Browser:      %8ld MB Spitze aller Unterprozesse, %ld MB der Druckseite\n",
                whole.peakChildren / 1024, whole.peakNewChild / 1024);
    std::printf("  Fenster gezeichnet:    %8d mal in %.1f s, laengste Pause %lld ms, %d Pausen ueber 100 ms\n",
                whole.paints, whole.seconds, static_cast<long long>(whole.longestPaintGap), whole.slowPaints);
    app.ExitInstance();
    // Fails when no page could be counted, so a script notices a print that left no readable file.
    return whole.pages > 0 ? 0 : 1;
}
