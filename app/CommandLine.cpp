/*
 * Picks the topic request out of the arguments and brings the matching page into the view, with a
 * message box and an optional start page when nothing matches.
 */
#include "app/CommandLine.h"

#include <cstdio>

#include "app/AppFunctions.h"
#include "app/TopicRequest.h"
#include "store/Encoding.h"
#include "store/MessageBox.h"
#include "store/Settings.h"
#include "viewer/NormarisView.h"

namespace {

std::string formatted(const char* utf8Format, const std::string& argument)
{
    const std::string pattern = ansi(utf8Format);
    // Room for the pattern, the argument and 16 spare bytes is enough for a pattern with one %s;
    // snprintf's count then cuts off the unused rest and the terminator.
    std::string out(pattern.size() + argument.size() + 16, '\0');
    const int n = std::snprintf(out.data(), out.size(), pattern.c_str(), argument.c_str());
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

}  // namespace

std::string requestedTopic(const QStringList& commandLine)
{
    for (const QString& argument : commandLine) {
        // The program's own name must not be in the list, or it would be taken for the request.
        if (!argument.startsWith(QLatin1Char('-'))) {
            std::string bytes = argument.toStdString();
            Utf8ToAnsi(bytes);
            return bytes;
        }
    }
    return std::string();
}

void showRequestedTopic(CNormarisView* view, const std::string& request, QWidget* owner, bool startTopicOtherwise)
{
    if (request.empty()) {
        if (startTopicOtherwise)
            view->NavigateToTopic(startTopicId);
        return;
    }
    const std::string topic = resolveTopicRequest(GetDatabase(), request);
    if (!topic.empty()) {
        view->NavigateToTopic(topic);
        return;
    }
    messageBox(formatted("Das Thema mit der ID '%s' konnte nicht gefunden werden", topicRequestText(request)),
               "Fehler", BoxIcon::Error, BoxButtons::Ok, owner);
    if (startTopicOtherwise)
        view->NavigateToTopic(startTopicId);
}
