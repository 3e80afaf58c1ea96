/*
 * Turns what a start asks for into the id of a topic to show. A link is first reduced to the plain
 * text it names; that text is tried as a topic id and, failing that, as a citation. Whichever way
 * an id is found, it must pass the same check before it is returned.
 */
#include "app/TopicRequest.h"

#include <cstddef>
#include <string_view>

#include "content/ContentUrl.h"
#include "store/Citation.h"
#include "store/ContentDatabase.h"
#include "text/Ascii.h"
#include "text/Encoding.h"

using normaris::text::startsWithNoCase;

namespace {

constexpr std::size_t maxTopicIdLength = 255;

}  // namespace

std::string topicRequestText(const std::string& argument)
{
    if (!startsWithNoCase(argument, "normaris:"))
        return argument;
    // Links come percent-encoded as UTF-8, or raw from a terminal: both are
    // made UTF-8 first, then decoded, then turned back into program text.
    const std::string linkText = utf8(argument);
    std::string_view rest(linkText);
    rest.remove_prefix(9);
    // Each of these parts is optional: "//topic/a1/" shrinks to "topic/a1/", "a1/" and "a1", while
    // a plain "a1" passes through unchanged.
    if (rest.starts_with("//"))
        rest.remove_prefix(2);
    if (startsWithNoCase(rest, "topic/"))
        rest.remove_prefix(6);
    if (rest.ends_with('/'))
        rest.remove_suffix(1);
    std::string text = percentDecoded(rest);
    Utf8ToAnsi(text);
    return text;
}

bool isRequestableTopicId(const std::string& textId)
{
    if (textId.empty() || textId.size() > maxTopicIdLength)
        return false;
    for (char c : textId) {
        // Where char is signed, § (0xA7) would be negative and fall under the 0x20 limit; as
        // unsigned it passes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '?' || c == '#' || c == '\\')
            return false;
    }
    // The browser folds "." and ".." segments away.
    std::size_t start = 0;
    for (;;) {
        // "a/../b" yields "a", then "..", and is refused; "a..b" is one segment and passes.
        const std::size_t slash = textId.find('/', start);
        const std::string_view segment =
            std::string_view(textId).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment == "." || segment == "..")
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // The id must survive being built into an address and parsed back, as a plain topic and
    // unchanged.
    const CContentUrl url = MakeTopicUrl(textId);
    return url.GetKind() == UrlKind::Topic && !url.IsPopup() && url.GetArgument() == textId;
}

std::string resolveTopicRequest(ContentDatabase& database, const std::string& argument)
{
    const std::string text = topicRequestText(argument);
    if (isRequestableTopicId(text) && database.topicExists(text))
        return text;
    std::string cited = findCitedTopic(database, text);
    return isRequestableTopicId(cited) ? cited : std::string();
}
