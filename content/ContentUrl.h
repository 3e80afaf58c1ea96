#pragma once

#include <cstdint>
#include <string>

// What a normaris:// URL asks for. The numbers are stored values.
enum class UrlKind : std::int32_t {
    Topic = 0,     // normaris://topic/<id>
    Pdf = 1,       // normaris://topic/pdf<name>: opened by the view
    Execute = 2,   // normaris://topic/execute<name>: carried out by the view
    PrintAll = 3,  // normaris://pall/<id>
    Image = 4,     // normaris://images/<id>
    Resource = 5,  // normaris://res/<id>
    Changes = 6,   // normaris://changes/<id>: what the edition changed in a topic; no id: the list
};

// A parsed normaris:// URL. Texts are 8-bit program text (Windows-1252),
// taken as given: no percent-decoding, no trimming. A value exists only for
// a valid URL; argument, kind and popup always follow from the text.
class CContentUrl {
public:
    // Parses at once; throws InvalidUrlException ("Ungültige URL", url = text).
    explicit CContentUrl(const std::string& text);

    UrlKind GetKind() const { return m_kind; }
    bool IsPopup() const { return m_popup != 0; }
    // Topic text id, PDF name, command/program name, image or resource id.
    std::string GetArgument() const { return m_argument; }
    // The URL exactly as given; hand this to the browser.
    std::string GetText() const { return m_text; }

    // Same kind, same popup flag, byte-equal arguments; the text's prefix
    // case and a query other than the popup word do not matter.
    bool operator==(const CContentUrl& other) const;
    bool operator!=(const CContentUrl& other) const { return !(*this == other); }

private:
    std::string m_text;
    std::string m_argument;
    UrlKind m_kind = UrlKind::Topic;
    std::int32_t m_popup = 0;
};

// "normaris://topic/" + id, id inserted verbatim and then parsed, so an id
// beginning with "pdf" or "execute" gives a Pdf or Execute URL.
CContentUrl MakeTopicUrl(const std::string& topicTextId);
// "normaris://pall/" + id; throws InvalidUrlException if the id holds a "?".
CContentUrl MakePrintAllUrl(const std::string& topicTextId);
// "normaris://changes/" + id; an empty id gives the list of all changes.
CContentUrl MakeChangesUrl(const std::string& topicTextId);
