#pragma once

// A Myers difference of two word lists.

#include <cstddef>
#include <string>
#include <vector>

namespace normaris::import::fidelity {

// Items of `b` that a longest common subsequence with `a` leaves out
// (Myers); above `limit` differences, the difference of the two multisets.
std::vector<std::size_t> unmatched(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                   std::size_t limit = 4000);

}  // namespace normaris::import::fidelity
