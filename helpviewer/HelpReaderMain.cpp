// normaris-help-reader FILE: reads a help file with chmlib and writes all
// its objects to standard output as one bundle for the viewer. Runs with a
// memory and a CPU time limit, so a damaged file that makes chmlib divide
// by zero, run wild or allocate gigabytes ends this process only.

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "helpviewer/HelpArchive.h"

#if defined(__SANITIZE_ADDRESS__)
#define NORMARIS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORMARIS_ASAN 1
#endif
#endif

namespace {

void limit(int resource, rlim_t value)
{
    const rlimit bound{value, value};
    ::setrlimit(resource, &bound);
}

}  // namespace

int main(int argc, char** argv)
{
    const int first = argc > 1 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
    if (argc != first + 1) {
        std::fputs("usage: normaris-help-reader FILE\n", stderr);
        return 2;
    }
#ifndef NORMARIS_ASAN
    // The sanitizer reserves terabytes of address space for itself.
    limit(RLIMIT_AS, rlim_t(768) << 20);
#endif
    limit(RLIMIT_CPU, 10);
    limit(RLIMIT_CORE, 0);
    std::string bundle;
    std::string why;
    if (!help_archive::bundleArchive(argv[first], bundle, &why)) {
        std::fprintf(stderr, "normaris-help-reader: %s: %s\n", argv[first], why.c_str());
        return 1;
    }
    if (std::fwrite(bundle.data(), 1, bundle.size(), stdout) != bundle.size() || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
