#pragma once

#include <string>
#include <vector>

namespace bench {

// A large content library for the benchmarks: $NORMARIS_BENCH_LIBRARY if set
// (e.g. the imported statutes), else a synthetic one of some thousand
// statute-like topics, built with the builder library on first use and kept
// in the build folder.
const std::string& libraryPath();

// All topic text ids of the library, in a fixed shuffled order.
const std::vector<std::string>& topicIds();

}  // namespace bench
