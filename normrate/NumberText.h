#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "normrate/Real48.h"

namespace normrate {

// The typed text is not a number; what() is the complete message, naming the text.
class InvalidFloatError : public std::runtime_error {
public:
    explicit InvalidFloatError(std::string_view text);
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// Converts a typed number (UTF-8) to the 6-byte real: optional blanks, an optional
// sign, digits with at most one decimalSeparator, an optional exponent, optional
// blanks. The text becomes an 80-bit extended value first, then it is rounded.
// Throws InvalidFloatError or FloatOverflowError.
Real48 textToReal48(std::string_view text, std::string_view decimalSeparator);

}  // namespace normrate
