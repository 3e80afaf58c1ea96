#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "content/PageBuffer.h"

class ContentDatabase;

// Result codes of the content protocol; names and values are kept from the
// protocol interface the browser glue was first written against.
using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT INET_E_INVALID_URL = static_cast<HRESULT>(0x800C0002u);
inline constexpr HRESULT INET_E_OBJECT_NOT_FOUND = static_cast<HRESULT>(0x800C0006u);
inline constexpr HRESULT INET_E_DATA_NOT_AVAILABLE = static_cast<HRESULT>(0x800C000Fu);
inline constexpr HRESULT INET_E_DEFAULT_ACTION = static_cast<HRESULT>(0x800C0011u);

inline constexpr std::uint32_t BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE = 22;
inline constexpr std::uint32_t BSCF_FIRSTDATANOTIFICATION = 0x01;
inline constexpr std::uint32_t BSCF_LASTDATANOTIFICATION = 0x04;
inline constexpr std::uint32_t BSCF_DATAFULLYAVAILABLE = 0x08;

// Receives what Start reports, in this order: the MIME type, then all data
// at once, then completion. Nothing is reported when Start fails.
class ProtocolSink {
public:
    virtual ~ProtocolSink() = default;
    // statusCode BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE, text the MIME type.
    virtual void ReportProgress(std::uint32_t statusCode, const std::string& text) = 0;
    // flags first | last | fully available (13); progress = max = length.
    virtual void ReportData(std::uint32_t flags, std::uint64_t progress,
                            std::uint64_t progressMax) = 0;
    // result S_OK, error 0, no text.
    virtual void ReportResult(HRESULT result, std::uint32_t error, const char* text) = 0;
};

// MIME type announced for a URL, from the end of its whole text (query
// included), ignoring case: .gif .png .jpg .css .js, else "text/html".
std::string ContentMimeType(const std::string& urlText);

// One content request: Start builds the whole response into the page buffer
// and reports it; Read then drains it. One object serves one URL.
class CQenPluggableProtocol {
public:
    // owner: the window that owns Start's warning boxes (a QWidget*, or null).
    explicit CQenPluggableProtocol(ContentDatabase& db, void* owner = nullptr);

    // url: the 8-bit URL text (Windows-1252, the id as stored). Returns S_OK
    // after reporting to the sink, or INET_E_INVALID_URL (no box),
    // INET_E_OBJECT_NOT_FOUND (warning box: text the URL, caption "Die
    // angeforderten Daten konnten nicht gefunden werden") or
    // INET_E_DATA_NOT_AVAILABLE (warning box: the exception's message,
    // caption "Fehler bei Datenbankabfrage" or "SQL Fehler"). Boxes go
    // through messageBox().
    HRESULT Start(const std::string& url, ProtocolSink& sink);

    // Copies up to size bytes from the read position: S_OK with *readCount
    // set while data remain (also when this copy reaches the end), else
    // S_FALSE with *readCount untouched.
    HRESULT Read(void* buffer, std::uint32_t size, std::uint32_t* readCount);

    const PageBuffer& page() const { return m_page; }

    // Asked right before each warning box of Start; false leaves the box
    // out, the result stays the same.
    void SetWarningFilter(std::function<bool()> mayWarn) { m_mayWarn = std::move(mayWarn); }

private:
    void Warn(const std::string& text, const std::string& caption);

    ContentDatabase& m_db;
    void* m_owner;
    PageBuffer m_page;
    std::function<bool()> m_mayWarn;
};
