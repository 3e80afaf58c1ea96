#pragma once

// The corpus of statutes for the tests that import it: whether they run
// here, and its archives unpacked into the build folder, never into the
// source tree.

#include <filesystem>
#include <string>
#include <vector>

namespace normaris::test {

// Why the corpus tests do not run here (NORMARIS_SKIP_CORPUS=1, or one of
// the archives missing); empty when they run.
std::string corpusSkipReason(const std::vector<std::filesystem::path>& archives);

// Unpacks an archive of the corpus into folder once: nothing to do where
// folder/gesetze is there already. Returns why it failed, or "".
std::string unpackCorpus(const std::filesystem::path& archive, const std::filesystem::path& folder);

// Unpacks only `member` of the archive (a path in it, such as
// "gesetze/b/betrsichv_2015") into folder. Returns why it failed, or "".
std::string unpackFromCorpus(const std::filesystem::path& archive, const std::filesystem::path& folder,
                             const std::string& member);

}  // namespace normaris::test
