#pragma once

// The viewer's command line: one optional request (a topic text id, a
// citation or a normaris: link) to show first, given at start-up or handed
// over by a second start.

#include <QStringList>

#include <string>

class CNormarisView;
class QWidget;

// A request as a box shows it: control characters as \xHH, cut after 200
// characters with "…".
std::string shownRequestText(const std::string& request);

// The first argument that is not a switch, as program text; empty if none.
std::string requestedTopic(const QStringList& commandLine);

// Shows the topic the request names in the view. When there is none, the
// box "Das Thema mit der ID '%s' konnte nicht gefunden werden" (owned by
// owner), then the start topic if startTopicOtherwise, else the page shown
// stays. While such a box is open, further unknown requests are only logged.
void showRequestedTopic(CNormarisView* view, const std::string& request, QWidget* owner, bool startTopicOtherwise);
