#pragma once

// Checks an existing content database the way the viewer relies on it.

#include <filesystem>
#include <string>
#include <vector>

namespace normaris::build {

struct CheckResult {
    std::vector<std::string> problems;  // one German line each
    std::size_t topics = 0;
    std::size_t links = 0;
};

// pdfFolder: where "pdf" links must find their files; empty: "pdf" beside
// the database.
// Inflates a stored blob like the viewer: one call into a buffer of exactly
// the stored length. False with a German reason when that fails.
bool inflateExact(const void* data, int size, long long length, std::string& out, std::string& reason);

CheckResult checkLibrary(const std::filesystem::path& database, const std::filesystem::path& pdfFolder = {});

}  // namespace normaris::build
