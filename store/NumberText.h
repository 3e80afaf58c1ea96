#pragma once

#include <string>

// A count as German readers write it: thousands grouped by full stops
// ("13.612"), plain ASCII, the same in program text and UTF-8.
inline std::string groupedNumber(long long value)
{
    const bool negative = value < 0;
    // Unsigned, so the most negative value has a magnitude too.
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(magnitude);
    for (std::size_t at = digits.size(); at > 3;) {
        at -= 3;
        digits.insert(at, 1, '.');
    }
    return negative ? "-" + digits : digits;
}
