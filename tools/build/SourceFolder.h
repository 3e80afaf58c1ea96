#pragma once

// The hand-edited source folder of a library, read into a LibraryWriter.
//
//   library.txt        "version: ..." and one "category: KEY TYPE TITLE" per category
//   topics/**.html     one topic per file, in the order of the file paths:
//                        <!--
//                        id: dgv-p1
//                        title: § 1 Geltungsbereich
//                        parent: dgv            (contents tree; level = parent's + 1)
//                        level: 2               (optional; also puts a root in the tree)
//                        order: 10              (optional; default: next in the level)
//                        keywords: Druckgerät; Betreiber
//                        category: dgv Druckgeräteverordnung
//                        printgroup: dgv
//                        -->
//                        <h1>...</h1>       (the fragment, kept byte for byte)
//   res/*              style sheets and scripts; the file name is the resource id
//   images/*           images; the file name is the image id
//   pdf/*.pdf          PDFs for the viewer's pdf folder; linked as "pdf" + name without .pdf
//
// The full description is library/README.md.

#include <filesystem>

#include "tools/build/LibraryWriter.h"

namespace normaris::build {

// Reads `source` and builds `output`. Throws BuildError listing every problem
// (nothing is written then).
BuildSummary buildFromSourceFolder(const std::filesystem::path& source, const std::filesystem::path& output,
                                   WriterOptions options = {});

}  // namespace normaris::build
