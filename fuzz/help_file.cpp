// The help file as the reader process takes it: any file is checked, read
// with chmlib when it passes, bundled and read back as the viewer does.
// chmlib itself is the system's library, built without the sanitizers: a
// division by zero or wild access it is led into still ends the run, but a
// quiet overread inside it is not seen.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScratchFolder.h"
#include "helpviewer/HelpArchive.h"
#include "helpviewer/HelpFile.h"

namespace {

void touchPages(const std::vector<HelpContentsEntry>& entries, const CHelpFile& help, std::size_t& bytes)
{
    for (const HelpContentsEntry& entry : entries) {
        bytes += help.pageText(entry.local).size();
        touchPages(entry.children, help, bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string file = (makeScratchFolder() / "normaris.chm").string();
    help_archive::validArchive(data, size);
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
        std::abort();
    std::string bundle;
    if (!help_archive::bundleArchive(file, bundle))
        return 0;
    if (auto help = CHelpFile::FromBundle(bundle)) {
        std::size_t bytes = 0;
        touchPages(help->contents(), *help, bytes);
        bytes += help->startPage().size();
        if (bytes == 0)
            std::abort();
    }
    return 0;
}
