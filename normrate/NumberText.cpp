#include "normrate/NumberText.h"

#include <cstdlib>
#include <locale.h>

#include "text/Ascii.h"

namespace normrate {

using normaris::text::isDigit;

namespace {

// Digits only, independent of whatever LC_NUMERIC the program runs under.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    void skipBlanks()
    {
        while (!atEnd() && m_text[m_pos] == ' ')
            ++m_pos;
    }
    bool take(char c)
    {
        if (atEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }
    bool take(std::string_view s)
    {
        if (s.empty() || m_text.substr(m_pos, s.size()) != s)
            return false;
        m_pos += s.size();
        return true;
    }
    void takeSign(std::string& out)
    {
        if (take('+'))
            return;
        if (take('-'))
            out += '-';
    }
    std::size_t takeDigits(std::string& out)
    {
        const std::size_t start = m_pos;
        while (!atEnd() && isDigit(m_text[m_pos]))
            out += m_text[m_pos++];
        return m_pos - start;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

}  // namespace

InvalidFloatError::InvalidFloatError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' ist kein gültiger Fließkommawert"), m_text(text)
{
}

Real48 textToReal48(std::string_view text, std::string_view decimalSeparator)
{
    if (decimalSeparator.empty())
        decimalSeparator = ".";

    // Rebuilt in the C form so that strtod's own syntax (hex, inf, nan) never applies.
    std::string plain;
    Scanner scan(text);
    scan.skipBlanks();
    scan.takeSign(plain);
    std::size_t digits = scan.takeDigits(plain);
    if (scan.take(decimalSeparator)) {
        plain += '.';
        digits += scan.takeDigits(plain);
    }
    if (digits == 0)
        throw InvalidFloatError(text);
    if (scan.take('E') || scan.take('e')) {
        plain += 'e';
        scan.takeSign(plain);
        if (scan.takeDigits(plain) == 0)
            throw InvalidFloatError(text);
    }
    scan.skipBlanks();
    if (!scan.atEnd())
        throw InvalidFloatError(text);

    // Correctly rounded to extended; beyond its range strtold gives an infinity
    // (an overflow below) or a tiny value or zero (zero below).
    const long double value = strtold_l(plain.c_str(), nullptr, cLocale());
    return Real48::fromExtended(value);
}

}  // namespace normrate
