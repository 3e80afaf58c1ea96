#include "content/ContentProtocol.h"

#include <cstring>
#include <string_view>

#include "content/ContentUrl.h"
#include "content/PageAssembly.h"
#include "content/Synopsis.h"
#include "store/ContentDatabase.h"
#include "store/CppSQLite3.h"
#include "store/Exceptions.h"
#include "store/MessageBox.h"
#include "text/Ascii.h"
#include "text/Encoding.h"

using normaris::text::endsWithNoCase;

std::string ContentMimeType(const std::string& urlText)
{
    // The query counts as part of the text: a URL ending in "common.js" gives text/javascript,
    // while one ending in ".png?popup" matches nothing and falls through to text/html.
    static constexpr std::pair<std::string_view, const char*> types[] = {
        {".gif", "image/gif"}, {".png", "image/png"},      {".jpg", "image/jpeg"},
        {".css", "text/css"},  {".js", "text/javascript"},
    };
    for (const auto& [ending, type] : types)
        if (endsWithNoCase(urlText, ending))
            return type;
    return "text/html";
}

CQenPluggableProtocol::CQenPluggableProtocol(ContentDatabase& db, void* owner)
    : m_db(db), m_owner(owner)
{
}

// A failed request reports nothing, so what was assembled up to the failure
// is dropped and Read finds nothing to hand out.
HRESULT CQenPluggableProtocol::Start(const std::string& url, ProtocolSink& sink)
{
    try {
        const CContentUrl contentUrl(url);
        const std::string argument = contentUrl.GetArgument();
        switch (contentUrl.GetKind()) {
        case UrlKind::Topic:
            if (contentUrl.IsPopup())
                WritePopupPage(m_db, argument, m_page);
            else
                WriteTopicPage(m_db, argument, m_page);
            break;
        case UrlKind::PrintAll:
            WritePrintAllPage(m_db, argument, m_page);
            break;
        case UrlKind::Image:
            m_db.fetchImage(argument, m_page);
            break;
        case UrlKind::Resource:
            m_db.fetchResource(argument, m_page);
            break;
        case UrlKind::Changes:
            if (argument.empty())
                WriteChangesPage(m_db, m_page);
            else
                WriteSynopsisPage(m_db, argument, m_page);
            break;
        case UrlKind::Pdf:
        case UrlKind::Execute:
            // The view diverts these; one that gets here is an empty page.
            break;
        }
    } catch (const InvalidUrlException&) {
        m_page.clear();
        return INET_E_INVALID_URL;
    } catch (const DataNotFoundException&) {
        m_page.clear();
        Warn(shownOutsideText(url), ansi("Die angeforderten Daten konnten nicht gefunden werden"));
        return INET_E_OBJECT_NOT_FOUND;
    } catch (const DatabaseException& e) {
        m_page.clear();
        Warn(e.message(), ansi("Fehler bei Datenbankabfrage"));
        return INET_E_DATA_NOT_AVAILABLE;
    } catch (const CppSQLite3Exception& e) {
        m_page.clear();
        Warn(e.message(), "SQL Fehler");
        return INET_E_DATA_NOT_AVAILABLE;
    }

    // Rewinds before the sink hears of the data, so that the first Read starts at byte 0.
    m_page.seek(0);
    sink.ReportProgress(BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE, ContentMimeType(url));
    sink.ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE,
                    m_page.size(), m_page.size());
    sink.ReportResult(S_OK, 0, nullptr);
    return S_OK;
}

void CQenPluggableProtocol::Warn(const std::string& text, const std::string& caption)
{
    // With no filter set the box is shown; a filter is asked afresh for each box.
    if (!m_mayWarn || m_mayWarn())
        messageBox(text, caption, BoxIcon::Warning, BoxButtons::Ok, m_owner);
}

HRESULT CQenPluggableProtocol::Read(void* buffer, std::uint32_t size, std::uint32_t* readCount)
{
    // Tested before copying, so the call that hands out the last bytes still returns S_OK. A page
    // of 20000 bytes read with size 16384 gives 16384, then 3616, then S_FALSE.
    if (m_page.position() >= m_page.size())
        return S_FALSE;
    *readCount = static_cast<std::uint32_t>(m_page.read(static_cast<char*>(buffer), size));
    return S_OK;
}
