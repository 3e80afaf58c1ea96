#pragma once

#include <cstddef>
#include <cstdint>

// A stored length is read from the file and so untrusted. Deflate expands at
// most 1032-fold (two bits for a 258-byte match), and no value the program
// inflates is larger than 1 GiB (SQLite holds at most 1e9 bytes in one value),
// so a length outside both bounds cannot match its blob. The bounds also keep
// every size computed from the length far from overflow.
inline constexpr std::int64_t maxInflatedLength = std::int64_t{1} << 30;
inline constexpr std::int64_t maxDeflateRatio = 1032;

inline bool plausibleInflatedLength(std::int64_t stored, std::size_t compressedBytes)
{
    if (stored < 0 || stored > maxInflatedLength)
        return false;
    // Past the bound the product no longer matters, and cannot overflow.
    if (compressedBytes > static_cast<std::size_t>(maxInflatedLength))
        return true;
    return stored <= static_cast<std::int64_t>(compressedBytes) * maxDeflateRatio;
}
