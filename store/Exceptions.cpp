/*
 * Builds the texts of the program's own failures. The derived constructors pass a fixed or given
 * message down to the base class, COMException a source position too. report() has reportText()
 * join message, file and line and shows the result through messageBox().
 */
#include "store/Exceptions.h"

#include <cstdio>

#include "store/MessageBox.h"
#include "store/Settings.h"
#include "text/Encoding.h"

BaseException::BaseException() : m_message("unknown exception") {}

BaseException::BaseException(std::string message, std::string file, int line)
    : m_message(std::move(message)), m_file(std::move(file)), m_line(line)
{
}

BaseException::~BaseException() = default;

std::string BaseException::reportText() const
{
    const char* format = "%s\n\nDatei: %s\nZeile: %d\n\nBitte melden Sie diesen Fehler an ";
    const std::string& text = message();
    // The fixed text is 53 characters and an int takes at most 11, so 128 spare bytes also hold
    // the terminating null.
    std::string out(text.size() + m_file.size() + 128, '\0');
    const int n = std::snprintf(out.data(), out.size(), format, text.c_str(), m_file.c_str(), m_line);
    // snprintf returns the length without the terminator, so this cuts off the unused padding; on
    // an error just the support address remains.
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out + supportAddress;
}

void BaseException::report() const { messageBox(reportText(), "Fehler", BoxIcon::Error, BoxButtons::Ok, nullptr); }

DatabaseException::DatabaseException() : BaseException("Fehler: Datenbank Exception") {}

DatabaseException::DatabaseException(std::string message) : BaseException(std::move(message)) {}

DataNotFoundException::DataNotFoundException()
    : DatabaseException("Angeforderte Daten konnten nicht gefunden werden")
{
}

COMException::COMException(std::string file, int line) : BaseException("COM error", std::move(file), line) {}

InvalidUrlException::InvalidUrlException(std::string url) : BaseException(ansi("Ungültige URL")), m_url(std::move(url)) {}
