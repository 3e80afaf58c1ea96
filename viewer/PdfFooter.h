#pragma once

// The foot of every printed page, written into the PDF the browser made:
// the footer text on the left, "Seite N von M" on the right, above a thin
// rule, in the page's bottom margin. The browser cannot number pages itself.

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct PdfFooterLayout {
    // Of the paper, in points (1/72 inch): where the printed text area ends.
    double left = 0;
    double right = 0;
    double bottom = 0;  // the footer's baseline and rule lie above this
};

// Height the footer takes above the bottom margin, in millimetres; the page
// text ends this far above it.
inline constexpr double pdfFooterBandMm = 12.0;

// Writes the footer onto every page of `in` and saves the result as `out`
// (both paths in the file system's encoding). Numbers count all pages of
// `in`; only the pages of `keep` (1-based, inclusive ranges; empty: all)
// stay in `out`. `progress` is called with (page, pages) as pages are done;
// `cancel`, when set, stops the work. False with a reason in `error` when
// the file cannot be read or written, or when `keep` leaves no page (then
// `pages`, if given, tells how many there are).
bool writePdfFooters(const std::string& in, const std::string& out, const std::string& footerText,
                     const PdfFooterLayout& layout, const std::vector<std::pair<int, int>>& keep,
                     const std::function<void(int page, int pages)>& progress, const std::atomic<bool>* cancel,
                     std::string& error, int* pages = nullptr);

// The footer's page number, "Seite 3 von 12".
std::string pageNumberText(int page, int pages);
