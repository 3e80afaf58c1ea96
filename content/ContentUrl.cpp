#include "content/ContentUrl.h"

#include <cstddef>
#include <string_view>

#include "store/Exceptions.h"
#include "text/Ascii.h"

using normaris::text::equalsNoCase;
using normaris::text::startsWithNoCase;

namespace {

constexpr std::string_view topicPrefix = "normaris://topic/";
constexpr std::string_view printAllPrefix = "normaris://pall/";
constexpr std::string_view imagePrefix = "normaris://images/";
constexpr std::string_view resourcePrefix = "normaris://res/";
constexpr std::string_view changesPrefix = "normaris://changes/";

}  // namespace

CContentUrl::CContentUrl(const std::string& text) : m_text(text)
{
    const std::string_view view(m_text);
    // The last "?" starts the query, so an earlier one stays in a topic id: after the topic
    // prefix, "a?b?popup" gives the argument "a?b" with the popup flag set.
    const std::size_t query = view.rfind('?');
    const bool hasQuery = query != std::string_view::npos;
    m_popup = hasQuery && equalsNoCase(view.substr(query + 1), "popup") ? 1 : 0;

    if (startsWithNoCase(view, topicPrefix)) {
        const std::size_t end = hasQuery ? query : view.size();
        std::string_view argument = view.substr(topicPrefix.size(), end - topicPrefix.size());
        if (startsWithNoCase(argument, "pdf")) {
            m_kind = UrlKind::Pdf;
            argument.remove_prefix(3);
        } else if (startsWithNoCase(argument, "execute")) {
            m_kind = UrlKind::Execute;
            argument.remove_prefix(7);
        } else {
            m_kind = UrlKind::Topic;
        }
        m_argument = argument;
        return;
    }

    struct Form {
        std::string_view prefix;
        UrlKind kind;
    };
    static constexpr Form forms[] = {
        {printAllPrefix, UrlKind::PrintAll},
        {imagePrefix, UrlKind::Image},
        {resourcePrefix, UrlKind::Resource},
        {changesPrefix, UrlKind::Changes},
    };
    for (const Form& form : forms) {
        if (startsWithNoCase(view, form.prefix)) {
            // These forms take no query. No other prefix in the table could match the same text,
            // so leaving the loop goes straight to the throw.
            if (hasQuery)
                break;
            m_kind = form.kind;
            m_argument = view.substr(form.prefix.size());
            return;
        }
    }
    throw InvalidUrlException(m_text);
}

bool CContentUrl::operator==(const CContentUrl& other) const
{
    return m_kind == other.m_kind && m_popup == other.m_popup && m_argument == other.m_argument;
}

CContentUrl MakeTopicUrl(const std::string& topicTextId)
{
    return CContentUrl(std::string(topicPrefix) + topicTextId);
}

CContentUrl MakePrintAllUrl(const std::string& topicTextId)
{
    return CContentUrl(std::string(printAllPrefix) + topicTextId);
}

CContentUrl MakeChangesUrl(const std::string& topicTextId)
{
    return CContentUrl(std::string(changesPrefix) + topicTextId);
}
