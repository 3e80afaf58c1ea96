/*
 * Converts between the extended type and the 6-byte real by working on the significand as an
 * integer. Each direction undoes the other: 1.0 becomes exponent byte 129 with a zero fraction,
 * and -2.5 becomes 130, four zero bytes and 0xA0.
 */
#include "normrate/Real48.h"

#include <cmath>

namespace normrate {

namespace {

constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;
constexpr std::uint64_t kSignificandLimit = std::uint64_t{1} << (kFractionBits + 1);

}  // namespace

FloatOverflowError::FloatOverflowError() : std::runtime_error("Überlauf bei Fließkommaoperation") {}

Real48 Real48::fromExtended(long double value)
{
    if (!std::isfinite(value))
        throw FloatOverflowError();
    // Negative zero also ends here and loses its sign.
    if (value == 0.0L)
        return Real48();

    const bool negative = std::signbit(value);
    int exponent = 0;
    // |value| = fraction * 2^exponent with fraction in [0.5, 1); the 64-bit
    // significand of the extended value is fraction * 2^64, an exact integer.
    const long double fraction = std::frexp(std::fabs(value), &exponent);
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));

    std::uint64_t kept = significand >> 24;  // the top 40 bits
    if (significand & (std::uint64_t{1} << 23))
        ++kept;
    // Rounding up forty 1 bits gives 2^40, one bit too many. Halving loses nothing, as the low bit
    // is 0, and the exponent makes up for it. The range checks come afterwards because this step
    // can push a value over the limit.
    if (kept == kSignificandLimit) {
        kept >>= 1;
        ++exponent;
    }

    // The value is now 1.f * 2^(exponent - 1).
    const int biased = exponent - 1 + kBias;
    if (biased > 255)
        throw FloatOverflowError();
    if (biased < 1)
        return Real48();

    // The leading 1 is dropped here, which frees bit 39 for the sign; toExtended puts it back.
    std::uint64_t field = kept & kFractionMask;
    if (negative)
        field |= std::uint64_t{1} << kFractionBits;
    Real48 result;
    result.m_bytes[0] = static_cast<std::uint8_t>(biased);
    for (int i = 1; i <= 5; ++i) {
        result.m_bytes[i] = static_cast<std::uint8_t>(field & 0xFF);
        field >>= 8;
    }
    return result;
}

long double Real48::toExtended() const
{
    if (isZero())
        return 0.0L;
    std::uint64_t field = 0;
    for (int i = 5; i >= 1; --i)
        field = (field << 8) | m_bytes[i];
    const bool negative = (field >> kFractionBits) & 1;
    const std::uint64_t significand = (field & kFractionMask) | (std::uint64_t{1} << kFractionBits);
    const long double magnitude =
        std::ldexp(static_cast<long double>(significand), m_bytes[0] - kBias - kFractionBits);
    return negative ? -magnitude : magnitude;
}

}  // namespace normrate
