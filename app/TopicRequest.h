#pragma once

// What a start of the viewer asks to be shown: a topic text id, a citation
// ("§ 823 BGB") or a normaris: link holding either, from the command line,
// from a link the desktop hands over, or from a second start through the
// single-instance channel. Texts are program text (Windows-1252). No Qt.

#include <string>

class ContentDatabase;

// The text a normaris: link names ("normaris://bgb.p823",
// "normaris://topic/a1", "normaris:%C2%A7%20823%20BGB"), percent escapes
// decoded as UTF-8; any other text as it stands.
std::string topicRequestText(const std::string& argument);

// Whether an id may be asked for from outside: it must name a topic page and
// nothing else, so no pdf or execute form, no query, fragment or path
// trickery that would make the browser load another address than the id's.
bool isRequestableTopicId(const std::string& textId);

// The topic to show for a request: an existing requestable id as given, else
// the one topic a citation names. Empty when there is none (unknown id,
// refused form, unknown or ambiguous citation).
std::string resolveTopicRequest(ContentDatabase& database, const std::string& argument);
