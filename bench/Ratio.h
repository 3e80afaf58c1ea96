#pragma once

// Pairs of benchmarks whose time ratio the benchmark program prints after
// the run: what we measure against the floor it cannot beat.
//
//   BENCH_RATIO(BM_TopicPage, BM_TopicPageFloor, 1.3);
//
// target 0 prints the ratio without a target.

namespace bench {

int addRatio(const char* name, const char* floor, double target);

}  // namespace bench

#define BENCH_RATIO_CAT2(a, b) a##b
#define BENCH_RATIO_CAT(a, b) BENCH_RATIO_CAT2(a, b)
#define BENCH_RATIO(name, floor, target) \
    static const int BENCH_RATIO_CAT(benchRatio_, __LINE__) = ::bench::addRatio(#name, #floor, target)
