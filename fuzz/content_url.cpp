// CContentUrl parsing: any text either parses or throws InvalidUrlException,
// and a parsed URL keeps its text and rebuilds to an equal one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "content/ContentProtocol.h"
#include "content/ContentUrl.h"
#include "store/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ContentMimeType(text);
    try {
        const CContentUrl url(text);
        if (url.GetText() != text || !(url == url))
            std::abort();
        // A topic URL built from the argument names the same thing again.
        if (url.GetKind() == UrlKind::Topic && !url.IsPopup() && url.GetArgument().find('?') == std::string::npos) {
            const CContentUrl rebuilt = MakeTopicUrl(url.GetArgument());
            if (rebuilt.GetKind() == UrlKind::Topic && rebuilt != url)
                std::abort();
        }
        if (url.GetKind() == UrlKind::PrintAll)
            MakePrintAllUrl(url.GetArgument());
    } catch (const InvalidUrlException& e) {
        if (e.url() != text)
            std::abort();
    }
    return 0;
}
