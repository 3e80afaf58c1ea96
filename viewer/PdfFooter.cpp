/*
 * Reopens a finished PDF with qpdf, adds a footer to the pages that are kept, drops the others and
 * saves the result under a second name. writePdfFooters drives the work: after checking the page
 * ranges it wraps the drawing of a kept page in two content streams. The second one comes from
 * footerContent, which writes PDF operators and uses textWidth to align the page number on the
 * right and literal to quote the texts. An exception from qpdf becomes a false return with its
 * message in error.
 */
#include "viewer/PdfFooter.h"

// The library's new pointers only, without its transition warning.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <exception>

namespace {

const char* const fontName = "/NormarisFooter";
constexpr double fontSize = 8.0;      // points
// Baseline and rule have to stay below pdfFooterBandMm: at 3 mm and 8 mm in a band of 12 mm, 4 mm
// remain free between the rule and the page text.
constexpr double baselineMm = 3.0;    // above the bottom margin
constexpr double ruleMm = 8.0;        // the rule above the footer
constexpr double pointsPerMm = 72.0 / 25.4;

// Advance widths of Helvetica for ASCII 32 to 126, in 1/1000 of the size.
constexpr short helveticaWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};

// Characters outside the table count 556, the width of the '?' that literal writes for them, so
// the right edge still fits. For "Seite 3 von 12" the widths add up to 6393, which at 8 points
// gives 51.14 points.
double textWidth(const std::string& text)
{
    double width = 0;
    for (const unsigned char c : text)
        width += (c >= 32 && c <= 126) ? helveticaWidths[c - 32] : 556;
    return width * fontSize / 1000.0;
}

// A PDF string literal; the texts are plain ASCII (others become '?').
std::string literal(const std::string& text)
{
    std::string out = "(";
    for (const unsigned char c : text) {
        // Parentheses and backslashes have a meaning inside a PDF string, so each gets a backslash
        // in front: a(b) is written as (a\(b\)).
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += (c >= 32 && c <= 126) ? static_cast<char>(c) : '?';
    }
    return out + ")";
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The leading Q closes the q that writePdfFooters puts before the page's own content, so the
// footer starts from the state the page began with. Heights count from the lower edge of the box:
// with that edge at 0 and a bottom margin of 34 points, the baseline lies at 42.5 and the rule at
// 56.7.
std::string footerContent(const QPDFObjectHandle::Rectangle& box, const PdfFooterLayout& layout,
                          const std::string& leftText, const std::string& rightText)
{
    const double left = box.llx + layout.left;
    const double right = box.urx - layout.right;
    const double baseline = box.lly + layout.bottom + baselineMm * pointsPerMm;
    const double rule = box.lly + layout.bottom + ruleMm * pointsPerMm;
    return "Q\nq\n0.467 G 0.3 w " + number(left) + ' ' + number(rule) + " m " + number(right) + ' ' + number(rule) +
           " l S\nBT 0 g " + fontName + ' ' + number(fontSize) + " Tf " + number(left) + ' ' + number(baseline) +
           " Td " + literal(leftText) + " Tj ET\nBT 0 g " + fontName + ' ' + number(fontSize) + " Tf " +
           number(right - textWidth(rightText)) + ' ' + number(baseline) + " Td " + literal(rightText) +
           " Tj ET\nQ\n";
}

bool kept(const std::vector<std::pair<int, int>>& keep, int page)
{
    if (keep.empty())
        return true;
    for (const auto& [from, to] : keep)
        if (page >= from && page <= to)
            return true;
    return false;
}

}  // namespace

std::string pageNumberText(int page, int pages)
{
    return "Seite " + std::to_string(page) + " von " + std::to_string(pages);
}

bool writePdfFooters(const std::string& in, const std::string& out, const std::string& footerText,
                     const PdfFooterLayout& layout, const std::vector<std::pair<int, int>>& keep,
                     const std::function<void(int, int)>& progress, const std::atomic<bool>* cancel,
                     std::string& error, int* pages)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(in.c_str());
        QPDFPageDocumentHelper document(pdf);
        std::vector<QPDFPageObjectHelper> all = document.getAllPages();
        const int count = static_cast<int>(all.size());
        // Set before the range check, so the caller learns the length even when no page is left;
        // an exception while loading leaves it unchanged.
        if (pages)
            *pages = count;
        bool any = false;
        for (int i = 1; i <= count && !any; ++i)
            any = kept(keep, i);
        if (!any) {
            error = "keine Seite im Bereich";
            return false;
        }
        QPDFObjectHandle font = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
        for (int i = 0; i < count; ++i) {
            // Checked once per page, kept or not; the writer for out is made only after the loop,
            // so a cancelled run leaves that file alone.
            if (cancel && cancel->load()) {
                error = "abgebrochen";
                return false;
            }
            // The list is separate from the document, so removing a page shifts neither index nor
            // count: keeping pages 5 to 6 of 12 still prints "Seite 5 von 12".
            QPDFPageObjectHelper& page = all[static_cast<std::size_t>(i)];
            if (!kept(keep, i + 1)) {
                document.removePage(page);
                continue;
            }
            // Resources may be inherited from the page tree or shared; with true, qpdf gives the
            // page a copy of its own before the font goes in.
            QPDFObjectHandle resources = page.getAttribute("/Resources", true);
            if (!resources.isDictionary()) {
                resources = QPDFObjectHandle::newDictionary();
                page.getObjectHandle().replaceKey("/Resources", resources);
            }
            QPDFObjectHandle fonts = resources.getKey("/Font");
            if (!fonts.isDictionary()) {
                fonts = QPDFObjectHandle::newDictionary();
                resources.replaceKey("/Font", fonts);
            }
            fonts.replaceKey(fontName, font);
            // The page's own drawing keeps its state to itself.
            page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
            const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
            page.addPageContents(
                QPDFObjectHandle::newStream(&pdf, footerContent(box, layout, footerText, pageNumberText(i + 1, count))),
                false);
            if (progress)
                progress(i + 1, count);
        }
        QPDFWriter writer(pdf, out.c_str());
        // The same pages give the same file, byte for byte.
        writer.setDeterministicID(true);
        writer.write();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
