// The statute importer on one statute: any index.md either is refused with
// a format error or becomes topics whose ids, links and words the builder
// can take, the way `normaris-build import` treats each file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/build/Html.h"
#include "tools/build/LibraryWriter.h"
#include "tools/import/Catalogue.h"
#include "tools/import/Ids.h"
#include "tools/import/StatuteFile.h"
#include "tools/import/StatutePages.h"

using namespace normaris;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A view, not a copy: the same bytes serve the parser, the citation search and the conversion.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    import::StatuteInfo info;
    import::StatuteFile file;
    // Only StatuteFormatError counts as a refusal; any other exception leaves the function and
    // ends the run.
    try {
        file = import::parseStatuteFile(text, false);
    } catch (const import::StatuteFormatError&) {
        return 0;
    }
    // No folder of its own: nothing is read from disk.
    info.file = "/nonexistent/normaris-fuzz/f/fuzz/index.md";
    // Folder and letter are fixed, so the statute's id does not depend on the input.
    info.folder = "fuzz";
    info.letter = 'f';
    info.id = import::statuteId(info.folder);
    info.abbreviation = file.abbreviation;
    info.title = file.title;
    info.kind = import::kindOfNorm(file.title);
    // Both entries are optional: without them gazette, page and revision keep the values info
    // started with.
    if (const import::MetadataEntry* fundstelle = file.find("Fundstelle"))
        import::parseFundstelle(fundstelle->value, info.gazette, info.page);
    if (const import::MetadataEntry* revised = file.find("Neugefasst durch"))
        info.revision = import::revisionEntry(revised->value);
    std::vector<std::string> keys;
    for (const import::Section& section : file.sections)
        keys.push_back(section.designation.key);

    import::Catalogue catalogue;
    // The catalogue gets this one statute, then the names its text cites, and is finished before
    // the conversion uses it.
    catalogue.add(info, import::sectionIds(file, info.id), keys);
    catalogue.addCitations(import::citedNames(text));
    catalogue.finish();

    // Index 0 is the one statute added above. The conversion takes the raw text, not the parsed
    // file.
    const import::ConvertedStatute statute = import::convertStatute(catalogue, 0, text);
    for (const build::TopicRecord& topic : statute.topics) {
        if (!build::isValidTextId(topic.textId)) {
            std::fprintf(stderr, "refused id \"%s\": %s\n", topic.textId.c_str(),
                         build::textIdProblem(topic.textId).c_str());
            std::abort();
        }
        // The results are dropped here and for the words below; the calls only have to return
        // without throwing.
        for (const build::HtmlLink& link : build::extractLinks(topic.html))
            build::classifyLink(link.value);
        build::reverseWords(build::fulltextContent(topic.html));
        // Each excerpt one line with the link's text marked once.
        for (const build::CitingLink& citing : build::citingLinks(topic.html)) {
            const std::string& e = citing.excerpt;
            const std::size_t open = e.find('\x01');
            const std::size_t close = e.find('\x02');
            // Both marks must be known to exist before the searches behind them, as npos + 1 wraps
            // to 0. With brackets for the marks, "see [s. 5] below" has open at 4 and close at 9,
            // and neither mark recurs, so it passes.
            if (citing.ordinal < 1 || open == std::string::npos || close == std::string::npos || close < open ||
                e.find('\x01', open + 1) != std::string::npos || e.find('\x02', close + 1) != std::string::npos ||
                e.find_first_of("\t\n\r") != std::string::npos) {
                std::fprintf(stderr, "bad excerpt of a link to \"%s\"\n", citing.target.c_str());
                std::abort();
            }
        }
    }
    return 0;
}
