// The list numbers of a page against those of its source: which of the
// page's have no partner in order.

#include "tools/fidelity/Diff.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace normaris::import::fidelity {

// Finds a shortest edit script from a to b with Myers' algorithm and returns the indexes of b's
// insertions, ascending. For a = 1 2 3 and b = 1 3 2 that is index 2. The limit bounds the edits
// tried and with them the memory for the trace.
std::vector<std::size_t> unmatched(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                   std::size_t limit) {
    const long n = static_cast<long>(a.size());
    const long m = static_cast<long>(b.size());
    const long max = std::min<long>(n + m, static_cast<long>(limit));
    // v[k + max] holds the furthest x reached on diagonal k = x - y; the offset keeps the index
    // from going negative.
    std::vector<long> v(static_cast<std::size_t>(2 * max + 2), 0);
    std::vector<std::vector<long>> trace;
    long found = -1;
    for (long d = 0; d <= max && found < 0; ++d) {
        // Saved before round d changes it, so trace[d] is the state after d - 1 edits, as the walk
        // back needs.
        trace.push_back(v);
        for (long k = -d; k <= d; k += 2) {
            std::size_t ki = static_cast<std::size_t>(k + max);
            long x = (k == -d || (k != d && v[ki - 1] < v[ki + 1])) ? v[ki + 1] : v[ki - 1] + 1;
            long y = x - k;
            while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)])
                ++x, ++y;
            v[ki] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    std::vector<std::size_t> left;
    if (found < 0) {
        // Beyond the limit only surplus copies in b count, and order no longer matters: 1 3 2
        // against 1 2 3 then leaves nothing.
        std::unordered_map<std::string, long> counts;
        for (const std::string& item : a)
            ++counts[item];
        for (std::size_t j = 0; j < b.size(); ++j)
            if (--counts[b[j]] < 0)
                left.push_back(j);
        return left;
    }
    // Walk back through the trace to find the inserted items of b.
    long x = n, y = m;
    for (long d = found; d > 0; --d) {
        const std::vector<long>& prev = trace[static_cast<std::size_t>(d)];
        long k = x - y;
        std::size_t ki = static_cast<std::size_t>(k + max);
        // Must make the same choice as the forward pass, or the walk leaves the path found.
        bool down = k == -d || (k != d && prev[ki - 1] < prev[ki + 1]);
        long prevK = down ? k + 1 : k - 1;
        long prevX = prev[static_cast<std::size_t>(prevK + max)];
        long prevY = prevX - prevK;
        if (down)
            left.push_back(static_cast<std::size_t>(prevY));  // an item of b
        x = prevX;
        y = prevY;
    }
    std::reverse(left.begin(), left.end());
    return left;
}

}  // namespace normaris::import::fidelity
