/*
 * Prints a web page by letting the browser make a PDF, adding footers to it and handing the result
 * to a file or to lp. OnPrintCommand shows the choice and leads to PrintPage, either directly or
 * by way of PrintWholeRegulation, which first loads a separate page. PrintPage asks for the
 * settings, runs one PrintJob on its stack and handles events until m_printing is cleared. The job
 * moves from callback to callback, from the frame script through printToPdf and the footer thread
 * to the output, and ends in finish with an error text or none.
 */
#include "viewer/Printing.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <memory>

#include "app/AppFunctions.h"
#include "content/ContentUrl.h"
#include "content/qt/ContentSchemes.h"
#include "store/ContentDatabase.h"
#include "store/Exceptions.h"
#include "store/MessageBox.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "viewer/NormarisDoc.h"
#include "viewer/NormarisPage.h"
#include "viewer/NormarisView.h"
#include "viewer/PrintTarget.h"
#include "viewer/Pall.h"
#include "viewer/PdfFooter.h"
#include "viewer/ScriptText.h"

const char* const printFooterText = "NORMARIS - Klarwerk";

namespace {

const char* const preparationFailed = "Bei der Vorbereitung des Drucks ist ein Fehler aufgetreten";
// lp hands the file to the spooler and ends; one that hangs is given up.
constexpr int spoolTimeoutMs = 120000;

const QString& printFrameScript()
{
    static const QString script = scriptResource(QStringLiteral(":/normaris/viewer/printframe.js"));
    return script;
}

// Blocks until events arrive and handles them; the window keeps painting.
void waitForEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); }

// Fills settings only when the dialog is accepted. The QPrinter just carries the choices; nothing
// is painted on it, since the job sends a PDF.
bool platformPrintDialog(PrintSettings& settings, const QString& documentName, QWidget* owner)
{
    QPrinter printer(QPrinter::HighResolution);
    // Also the name the dialog proposes for a file.
    QString name = documentName;
    // A slash would turn the proposed file name into a path: "A 1/2" is proposed as "A 1-2".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    printer.setDocName(name);
    printer.setCreator(QStringLiteral("Normaris"));
    QPrintDialog dialog(&printer, owner);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = printSettingsOf(printer);
    return true;
}

PrintDialogFunction& printDialog()
{
    static PrintDialogFunction function = platformPrintDialog;
    return function;
}

// The sides option of lp for the dialog's duplex choice.
QString sidesOf(QPrinter::DuplexMode duplex, QPageLayout::Orientation orientation)
{
    switch (duplex) {
    case QPrinter::DuplexNone: break;
    case QPrinter::DuplexLongSide: return QStringLiteral("two-sided-long-edge");
    case QPrinter::DuplexShortSide: return QStringLiteral("two-sided-short-edge");
    case QPrinter::DuplexAuto:
        return orientation == QPageLayout::Landscape ? QStringLiteral("two-sided-short-edge")
                                                     : QStringLiteral("two-sided-long-edge");
    }
    return QStringLiteral("one-sided");
}

// One print job: footer in, page to PDF, footer out, PDF to its target.
class PrintJob : public QObject {
public:
    PrintJob(QWebEnginePage* page, PrintSettings settings, QString title)
        : m_page(page), m_settings(std::move(settings)), m_title(std::move(title))
    {
    }

    void start(std::function<void()> finished)
    {
        m_finished = std::move(finished);
        if (!m_page || !m_scratch.isValid()) {
            finish(ansi(preparationFailed));
            return;
        }
        m_pdf = m_scratch.filePath(QStringLiteral("druck.pdf"));
        // A page that goes away or whose renderer dies would never report.
        connect(m_page, &QObject::destroyed, this, [this] { finish(ansi(preparationFailed)); });
        connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
                [this] { finish(ansi(preparationFailed)); });
        connect(m_page, &QWebEnginePage::pdfPrintingFinished, this, [this](const QString& path, bool ok) {
            // The signal names the file it is about; a PDF printed from the same page to another
            // path does not move this job on.
            if (path == m_pdf)
                printed(ok);
        });
        runFrameScript(true, [this](int answer) {
            // Only a negative answer is a failure; with 0 the job goes on and layoutProgress names
            // no page count.
            if (answer < 0) {
                finish(ansi(preparationFailed));
                return;
            }
            // The browser reports nothing until the PDF is done: the dialog
            // says about how many pages there will be and how long it takes.
            m_estimate = answer;
            m_layoutClock.start();
            layoutProgress();
            connect(&m_layoutTicker, &QTimer::timeout, this, &PrintJob::layoutProgress);
            m_layoutTicker.start(1000);
            // Every page is laid out, so that each is numbered of all; the
            // chosen ones are picked afterwards.
            m_page->printToPdf(m_pdf, browserLayout(m_settings.layout), QPageRanges());
        });
    }

    const std::string& error() const { return m_error; }
    // Told what the job is doing: a text and, when the maximum is not 0,
    // how far it is.
    void setProgress(std::function<void(const QString&, int, int)> progress) { m_progress = std::move(progress); }

    // The worker uses files in m_scratch, which is removed with the members after this body, so
    // the thread has to end first. Setting the flag makes writePdfFooters stop at the next page
    // instead of working through the whole file.
    ~PrintJob() override
    {
        if (m_worker) {
            m_cancel->store(true);
            m_worker->wait();
            delete m_worker;
        }
    }

private:
    // Shows whole seconds from the first one on, as in "Etwa 120 Seiten werden gesetzt (3 s) ...".
    // The maximum of 0 tells the receiver that there is no measure of how far the layout is.
    void layoutProgress()
    {
        const qint64 seconds = m_layoutClock.elapsed() / 1000;
        QString text = m_estimate > 0 ? QStringLiteral("Etwa %1 Seiten werden gesetzt").arg(m_estimate)
                                      : QStringLiteral("Die Seiten werden gesetzt");
        if (seconds > 0)
            text += QStringLiteral(" (%1 s)").arg(seconds);
        progress(text + QStringLiteral(" ..."), 0, 0);
    }

    // then: the script's answer, -1 when it failed.
    void runFrameScript(bool attach, std::function<void(int)> then)
    {
        // The script gets the text area in CSS pixels, 96 to the inch. Upright A4 with margins of
        // 15 mm at the sides and 12 mm above and below leaves, after the footer band, about 180 by
        // 261 mm, so about 680 by 986 pixels.
        const QRectF area = browserLayout(m_settings.layout).paintRect(QPageLayout::Millimeter);
        constexpr double pixelsPerMm = 96.0 / 25.4;
        QJsonObject options;
        options.insert(QStringLiteral("highlightStyle"), QString::fromLatin1(CNormarisPage::highlightStyle));
        options.insert(QStringLiteral("contentWidth"), area.width() * pixelsPerMm);
        options.insert(QStringLiteral("contentHeight"), area.height() * pixelsPerMm);
        // The resource has to be an expression that yields a function: it is called by putting the
        // mode and the options, as JSON, in parentheses behind it.
        const QString script = printFrameScript() + QLatin1Char('(') +
                               scriptLiteral(attach ? QStringLiteral("attach") : QStringLiteral("detach")) +
                               QLatin1Char(',') +
                               QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact)) +
                               QLatin1Char(')');
        // The answer can arrive after the job is gone, so the callback holds only a weak pointer.
        QPointer<PrintJob> self(this);
        m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                              [self, then = std::move(then)](const QVariant& result) {
                                  // No result, or one that is no number, counts as -1; the
                                  // detaching call passes an empty then and ignores the answer.
                                  bool number = false;
                                  const int answer = result.toInt(&number);
                                  if (self && then)
                                      then(result.isValid() && number ? answer : -1);
                              });
    }

    void printed(bool ok)
    {
        m_layoutTicker.stop();
        // The frame is detached after a failed PDF too, and nothing waits for it, because the
        // footers work on the file alone.
        if (m_page)
            runFrameScript(false, {});
        if (!ok) {
            finish(ansi(preparationFailed));
            return;
        }
        writeFooters();
    }

    // The browser's page area leaves room at the foot for the footer.
    static QPageLayout browserLayout(QPageLayout layout)
    {
        // The band is given in millimetres, so the units change before it is added: a bottom
        // margin of 12 mm becomes 24 mm.
        layout.setUnits(QPageLayout::Millimeter);
        QMarginsF margins = layout.margins();
        margins.setBottom(margins.bottom() + pdfFooterBandMm);
        layout.setMinimumMargins(QMarginsF());
        layout.setMargins(margins);
        return layout;
    }

    // On a worker: a regulation of a thousand pages takes a moment.
    void writeFooters()
    {
        PdfFooterLayout footer;
        // Taken from the settings without the footer band, and in points as PdfFooterLayout wants
        // it: a bottom margin of 12 mm gives about 34 points, and the footer lies above that, in
        // the room browserLayout kept free.
        QPageLayout layout = m_settings.layout;
        layout.setUnits(QPageLayout::Point);
        footer.left = layout.margins().left();
        footer.right = layout.margins().right();
        footer.bottom = layout.margins().bottom();
        // Without a chosen page range this stays empty, which writePdfFooters takes as all pages.
        std::vector<std::pair<int, int>> keep;
        for (const QPageRanges::Range& range : m_settings.pages.toRangeList())
            keep.emplace_back(range.from, range.to);
        const std::string in = QFile::encodeName(m_pdf).toStdString();
        m_numbered = m_scratch.filePath(QStringLiteral("nummeriert.pdf"));
        const std::string out = QFile::encodeName(m_numbered).toStdString();
        QPointer<PrintJob> self(this);
        auto cancel = m_cancel;
        // The worker gets copies of the paths, layout, ranges and cancel flag and does not read
        // the job's members. What it reports goes through qApp to the main thread, and only there
        // is self checked and used, because the job is destroyed on that thread.
        m_worker = QThread::create([self, in, out, footer, keep, cancel] {
            std::string error;
            auto report = [self](int page, int pages) {
                // Every page would flood the window; a few steps will do.
                if (page != pages && page % 8 != 0)
                    return;
                QMetaObject::invokeMethod(qApp, [self, page, pages] {
                    if (self)
                        self->progress(QStringLiteral("Seite %1 von %2 ...").arg(page).arg(pages), page, pages);
                });
            };
            int pages = 0;
            const bool ok =
                writePdfFooters(in, out, printFooterText, footer, keep, report, cancel.get(), error, &pages);
            QMetaObject::invokeMethod(qApp, [self, ok, pages] {
                if (self)
                    self->footersWritten(ok, pages);
            });
        });
        m_worker->start();
    }

    void footersWritten(bool ok, int pages)
    {
        if (m_worker) {
            // The worker queues this call as its last act and may still be winding up, so wait
            // before the delete: destroying a running QThread aborts the program.
            m_worker->wait();
            delete m_worker;
            m_worker = nullptr;
        }
        // Asking for pages 30 to 40 of a printout of 12 leaves none: pages is 12, lastPage is 40,
        // and the message names the 12. Pages 10 to 40 succeed and give 10 to 12.
        if (!ok && pages > 0 && !m_settings.pages.isEmpty() && m_settings.pages.lastPage() > pages) {
            finish(ansi("Der Ausdruck hat nur ") + std::to_string(pages) +
                   ansi(" Seiten; im gewählten Seitenbereich liegt keine davon."));
            return;
        }
        // QFile::rename does not replace an existing file, so the unnumbered PDF goes first.
        // Afterwards m_pdf names the numbered one, which writeFile and spool both use.
        if (!ok || !QFile::remove(m_pdf) || !QFile::rename(m_numbered, m_pdf)) {
            finish(ansi(preparationFailed));
            return;
        }
        if (!m_settings.outputFile.isEmpty())
            writeFile();
        else
            spool();
    }

    void progress(const QString& text, int value, int maximum)
    {
        if (m_progress)
            m_progress(text, value, maximum);
    }

    // The chosen file is written only once the PDF is complete.
    void writeFile()
    {
        if (!writePrintTarget(QFile::encodeName(m_pdf).toStdString(),
                              QFile::encodeName(m_settings.outputFile).toStdString())) {
            finish(ansi("Die Datei '") + toProgramText(m_settings.outputFile) + ansi("' konnte nicht geschrieben werden."));
            return;
        }
        finish();
    }

    // Starts lp on m_pdf and returns; the result comes through the signals and the timer below.
    // The arguments go as a list without a shell, so blanks and quotes in the printer name or
    // title need no escaping. The page range is no option here, since m_pdf holds only the chosen
    // pages.
    void spool()
    {
        const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
        if (lp.isEmpty()) {
            finish(ansi("Der Druckauftrag konnte nicht an den Drucker übergeben werden: das Programm lp "
                        "(cups-client) fehlt."));
            return;
        }
        QStringList arguments;
        if (!m_settings.printer.isEmpty())
            arguments << QStringLiteral("-d") << m_settings.printer;
        arguments << QStringLiteral("-n") << QString::number(std::max(1, m_settings.copies));
        if (m_settings.copies > 1)
            arguments << QStringLiteral("-o")
                      << (m_settings.collate ? QStringLiteral("collate=true") : QStringLiteral("collate=false"));
        arguments << QStringLiteral("-o")
                  << QStringLiteral("sides=") + sidesOf(m_settings.duplex, m_settings.layout.orientation());
        const QString media = m_settings.layout.pageSize().key();
        if (!media.isEmpty() && !media.startsWith(QLatin1String("Custom")))
            arguments << QStringLiteral("-o") << QStringLiteral("media=") + media;
        if (!m_title.isEmpty())
            arguments << QStringLiteral("-t") << m_title;
        arguments << m_pdf;

        m_lp = new QProcess(this);
        // Complaints on standard error are merged into the output, so readAll finds them for the
        // message of spoolFailed.
        m_lp->setProcessChannelMode(QProcess::MergedChannels);
        connect(m_lp, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            if (status == QProcess::NormalExit && code == 0)
                finish();
            else
                spoolFailed(QString::fromLocal8Bit(m_lp->readAll()).trimmed());
        });
        // Only a process that did not start is handled here, because no finished signal follows
        // it. After a crash finished comes as well and reports it.
        connect(m_lp, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                spoolFailed(m_lp->errorString());
        });
        auto* timeout = new QTimer(this);
        timeout->setSingleShot(true);
        // spoolFailed ends in finish, which disconnects m_lp, so the killed process does not
        // report a second time.
        connect(timeout, &QTimer::timeout, this, [this] {
            m_lp->kill();
            spoolFailed(QStringLiteral("lp antwortet nicht."));
        });
        timeout->start(spoolTimeoutMs);
        m_lp->start(lp, arguments);
    }

    void spoolFailed(const QString& detail)
    {
        std::string text = ansi("Der Druckauftrag konnte nicht an den Drucker übergeben werden");
        if (!m_settings.printer.isEmpty())
            text += " '" + toProgramText(m_settings.printer) + "'";
        text += ".";
        if (!detail.isEmpty())
            text += "\n" + toProgramText(detail);
        finish(text);
    }

    // Only the first call counts, since one failure may show up in several ways, such as a dead
    // renderer and a failed PDF. m_finished comes last, because it lets PrintPage's loop end; the
    // job itself lives on until that loop has returned, so the callers of finish can still return
    // into it.
    void finish(std::string error = {})
    {
        if (m_done)
            return;
        m_done = true;
        m_error = std::move(error);
        if (m_lp)
            m_lp->disconnect(this);
        if (m_finished)
            m_finished();
    }

    QPointer<QWebEnginePage> m_page;
    PrintSettings m_settings;
    QString m_title;
    // Removed with the job, together with the PDFs in it, so success is reported only once lp or
    // the copy is done with m_pdf.
    QTemporaryDir m_scratch;
    QString m_pdf;
    QProcess* m_lp = nullptr;
    std::function<void()> m_finished;
    std::function<void(const QString&, int, int)> m_progress;
    std::string m_error;
    bool m_done = false;
    QString m_numbered;
    QThread* m_worker = nullptr;
    int m_estimate = 0;
    QElapsedTimer m_layoutClock;
    QTimer m_layoutTicker;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace

PrintSettings printSettingsOf(const QPrinter& printer)
{
    PrintSettings settings;
    settings.layout = printer.pageLayout();
    // Printers cannot print to the paper's edge, and a PDF without margins
    // reads badly; the dialog's larger margins stay.
    settings.layout.setUnits(QPageLayout::Millimeter);
    // Each margin is raised to its minimum and never lowered: 4 mm at the left become 15, while 20
    // stay 20.
    const QMarginsF margins = settings.layout.margins();
    settings.layout.setMargins(QMarginsF(std::max(margins.left(), 15.0), std::max(margins.top(), 12.0),
                                         std::max(margins.right(), 15.0), std::max(margins.bottom(), 12.0)));
    settings.pages = printer.pageRanges();
    // When only the from and to pair is set, it becomes the range. An end before the start, such
    // as 5 and 0, gives the single page 5.
    if (settings.pages.isEmpty() && printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        settings.pages.addRange(printer.fromPage(), std::max(printer.fromPage(), printer.toPage()));
    if (printer.outputFormat() == QPrinter::PdfFormat)
        settings.outputFile = printer.outputFileName();
    else
        settings.printer = printer.printerName();
    settings.copies = printer.copyCount();
    settings.collate = printer.collateCopies();
    settings.duplex = printer.duplex();
    return settings;
}

// Swaps the dialog that PrintPage shows and returns the former one, so a caller can put it back;
// an empty function restores the platform's dialog.
PrintDialogFunction setPrintDialogFunction(PrintDialogFunction function)
{
    PrintDialogFunction previous = std::move(printDialog());
    printDialog() = function ? std::move(function) : PrintDialogFunction(platformPrintDialog);
    return previous;
}

void PrintPage(CNormarisView& view, QWebEnginePage& page, const QString& documentName)
{
    // The loop below handles events, so a second print command can come in while one runs; it is
    // dropped without a message.
    if (view.m_printing)
        return;
    if (page.url().isEmpty()) {
        messageBox(ansi(preparationFailed), "Fehler", BoxIcon::Error, BoxButtons::Ok, &view);
        return;
    }
    PrintSettings settings;
    if (!printDialog()(settings, documentName, &view))
        return;

    QPointer<CNormarisView> guard(&view);
    QPointer<QWidget> frame = GetMainWindowHandle() ? GetMainWindowHandle() : view.window();
    if (frame)
        frame->setEnabled(false);
    // A dialog that waits for the print ("BITTE WARTEN...") stays legible.
    if (QWidget* waiting = QApplication::activeModalWidget(); waiting && waiting != frame)
        waiting->setEnabled(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // Lives on the stack beyond the loop; when the view goes away first, its destructor stops a
    // footer thread still at work.
    PrintJob job(&page, std::move(settings), documentName);
    // A dialog that waits for the print says how far it is.
    QPointer<CPall> waiting = qobject_cast<CPall*>(QApplication::activeModalWidget());
    job.setProgress([waiting](const QString& text, int value, int maximum) {
        if (waiting)
            waiting->showProgress(text, value, maximum);
    });
    // Set before start, which can finish at once and then clears the flag again; set afterwards,
    // the loop would wait for a job that is already over.
    view.m_printing = true;
    job.start([guard] {
        if (guard)
            guard->m_printing = false;
    });
    while (guard && guard->m_printing)
        waitForEvents();

    // Cursor and window are restored even when the view is gone; override cursors stack up, so
    // each one set needs its restore.
    QApplication::restoreOverrideCursor();
    if (frame) {
        frame->setEnabled(true);
        frame->activateWindow();
        frame->setFocus(Qt::OtherFocusReason);
    }
    if (guard && !job.error().empty())
        messageBox(job.error(), "Fehler", BoxIcon::Error, BoxButtons::Ok, guard.data());
}

void CNormarisView::PrintCurrentPage() { PrintPage(*this, *page(), title()); }

void CNormarisView::PrintWholeRegulation()
{
    const std::string topic = m_document->m_currentTopic;
    if (!GetDatabase().printGroupHasSeveral(topic))
        throw DataNotFoundException();

    // Laid out in a page of its own, so the view stays on its page, its
    // place in it, its history and current topic.
    const std::string url = MakePrintAllUrl(topic).GetText();
    auto sheet = std::make_unique<QWebEnginePage>(page()->profile(), this);
    sheet->setObjectName(QStringLiteral("printAllPage"));
    struct Load {
        bool over = false;
        bool ok = false;
        int error = 0;
    };
    // Shared by the signal handlers and the loop: over ends the waiting, ok tells a success, and
    // error is the code for the message.
    auto load = std::make_shared<Load>();
    connect(sheet.get(), &QWebEnginePage::loadingChanged, this, [load](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
            load->over = load->ok = true;
        } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            load->over = true;
            load->error = info.errorCode();
        }
    });
    // A dying renderer ends the wait with ok still false and error still 0, so the failure message
    // follows.
    connect(sheet.get(), &QWebEnginePage::renderProcessTerminated, this, [load] { load->over = true; });
    QPointer<CPall> waiting = qobject_cast<CPall*>(QApplication::activeModalWidget());
    connect(sheet.get(), &QWebEnginePage::loadProgress, this, [waiting](int percent) {
        if (waiting)
            waiting->showProgress(QStringLiteral("Die Vorschrift wird geladen ..."), percent, 100);
    });
    sheet->load(contentQUrl(url));
    QPointer<CNormarisView> guard(this);
    while (guard && !load->over)
        waitForEvents();
    if (!guard)
        return;
    if (!load->ok) {
        // The page would never be complete: say so and go back to reading.
        messageBox(LoadFailureText(url, load->error), "Fehler in Normaris", BoxIcon::Error, BoxButtons::Ok, this);
        return;
    }
    const std::string title = GetDatabase().printGroupTitle(topic);
    PrintPage(*this, *sheet, toQString(title));
}

void OnPrintCommand(CNormarisView& view)
{
    CPall dialog(&view);
    QPointer<CNormarisView> guard(&view);
    dialog.setWholeRegulationPrinter([guard] {
        if (guard)
            guard->PrintWholeRegulation();
    });
    if (dialog.exec() != QDialog::Accepted || !guard)
        return;

    // The page's own cleaning up before print; its failure ends the command.
    CNormarisPage document(view.webPage());
    // The script answers later, possibly after this function has returned because the view is
    // gone, so the handler and the loop share result.
    auto result = std::make_shared<std::pair<bool, std::exception_ptr>>(false, nullptr);
    document.CallScriptFunction("hideAll", [result](std::exception_ptr failure) {
        *result = {true, failure};
    });
    while (guard && !result->first)
        waitForEvents();
    if (!guard)
        return;
    // The failure came up inside a callback; rethrown here, it reaches the caller of
    // OnPrintCommand and nothing is printed.
    if (result->second)
        std::rethrow_exception(result->second);
    view.PrintCurrentPage();
}
