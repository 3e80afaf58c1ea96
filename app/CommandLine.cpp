/*
 * Finds the topic request among the program's arguments and shows it in the view. The same display
 * function serves the first start and requests that arrive later while the program is running. A
 * request is resolved against the open database; one that names no topic ends in a message box or,
 * if such a box is already up, in the log.
 */
#include "app/CommandLine.h"

#include <QtGlobal>

#include <cstdio>

#include "app/AppFunctions.h"
#include "app/TopicRequest.h"
#include "store/MessageBox.h"
#include "store/Settings.h"
#include "text/Encoding.h"
#include "text/QtText.h"
#include "viewer/NormarisView.h"

namespace {

std::string formatted(const char* utf8Format, const std::string& argument)
{
    const std::string pattern = ansi(utf8Format);
    // The argument replaces the two characters of %s, so both lengths together are always enough.
    // The resize then cuts the string to what was written: a pattern of 4 and an argument of 2
    // characters give 22 bytes of room and a result of 4.
    std::string out(pattern.size() + argument.size() + 16, '\0');
    const int n = std::snprintf(out.data(), out.size(), pattern.c_str(), argument.c_str());
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// An unknown-topic box is open: later ones are logged instead of stacked.
bool g_unknownTopicBoxOpen = false;

}  // namespace

std::string shownRequestText(const std::string& request) { return shownOutsideText(request); }

std::string requestedTopic(const QStringList& commandLine)
{
    // The list must not begin with the program's own path, which would be taken for the request.
    for (const QString& argument : commandLine) {
        if (!argument.startsWith(QLatin1Char('-'))) {
            return toProgramText(argument);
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
    // GetDatabase throws while no database is registered, so this must not be reached before the
    // database is open.
    const std::string topic = resolveTopicRequest(GetDatabase(), request);
    if (!topic.empty()) {
        view->NavigateToTopic(topic);
        return;
    }
    const std::string shown = shownRequestText(topicRequestText(request));
    if (g_unknownTopicBoxOpen) {
        std::string logged = shown;
        AnsiToUtf8(logged);
        qWarning("Normaris: unbekanntes Thema '%s' nicht gemeldet, eine Meldung ist schon offen", logged.c_str());
        return;
    }
    g_unknownTopicBoxOpen = true;
    // A guard object clears the flag on every way out, also when the box or the navigation throws.
    // Otherwise all later unknown requests would only be logged.
    struct Closed {
        ~Closed() { g_unknownTopicBoxOpen = false; }
    } closed;
    messageBox(formatted("Das Thema mit der ID '%s' konnte nicht gefunden werden", shown), "Fehler", BoxIcon::Error,
               BoxButtons::Ok, owner);
    if (startTopicOtherwise)
        view->NavigateToTopic(startTopicId);
}
