#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

namespace normrate {

// A value too large for the 6-byte real (magnitude of 2^127 or more).
class FloatOverflowError : public std::runtime_error {
public:
    FloatOverflowError();
};

// The 6-byte real: byte 0 is the exponent (bias 129, 0 means zero), bytes 1 to 5
// hold 39 fraction bits little-endian below an implied leading 1, and the top bit
// of byte 5 is the sign. 40 significant bits, no denormals, no infinities.
class Real48 {
public:
    using Bytes = std::array<std::uint8_t, 6>;

    Real48() = default;  // zero

    // Rounds to 40 significant bits, the 41st bit deciding (ties away from zero).
    // Results below 2^-128 become zero; 2^127 or more, infinities and NaN throw
    // FloatOverflowError.
    static Real48 fromExtended(long double value);
    static Real48 fromBytes(const Bytes& bytes) { Real48 r; r.m_bytes = bytes; return r; }

    // Exact: every 6-byte real is an 80-bit extended value.
    long double toExtended() const;

    const Bytes& bytes() const { return m_bytes; }
    bool isZero() const { return m_bytes[0] == 0; }

    friend bool operator==(const Real48&, const Real48&) = default;

private:
    Bytes m_bytes{};
};

}  // namespace normrate
