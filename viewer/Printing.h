#pragma once

// Printing: a page is printed by the browser to PDF, with the footer on
// every page and its text kept as text, then handed to the chosen printer
// through CUPS (lp) or written as the file the user chose.

#include <QPageLayout>
#include <QPageRanges>
#include <QPrinter>
#include <QString>

#include <functional>

class CNormarisView;
class QWebEnginePage;
class QWidget;

// Printed at the foot of every page; there is no header text.
extern const char* const printFooterText;

// What the print dialog settles.
struct PrintSettings {
    QPageLayout layout;
    QPageRanges pages;   // empty: all pages
    QString outputFile;  // print to file: the PDF goes there
    QString printer;     // else the CUPS queue (empty: the default one)
    int copies = 1;
    bool collate = true;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
};

// Reads the settings off a printer that a QPrintDialog has set up.
PrintSettings printSettingsOf(const QPrinter& printer);

// The print dialog: fills the settings, false when the user cancels. The
// platform's dialog by default; tests install their own. Returns the
// previous function.
using PrintDialogFunction =
    std::function<bool(PrintSettings& settings, const QString& documentName, QWidget* owner)>;
PrintDialogFunction setPrintDialogFunction(PrintDialogFunction function);

// The print command: "Drucken" (CPall), then the current page after the
// page's hideAll, or the whole regulation.
void OnPrintCommand(CNormarisView& view);

// Prints a page on behalf of the view: the print dialog, then the job, while
// the main window is disabled and the view's m_printing is set. Returns when
// the job is over, at once when the dialog is cancelled; failures are shown
// in a box owned by the view.
void PrintPage(CNormarisView& view, QWebEnginePage& page, const QString& documentName);
