/*
 * Decides whether the corpus tests can run and unpacks the archives by running tar through the
 * shell. Results come back as text: a German message says what went wrong or is missing, and an
 * empty string means go ahead.
 */
#include "tests/support/Corpus.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace normaris::test {

namespace {

std::string untar(const fs::path& archive, const fs::path& folder, const std::string& member)
{
    fs::create_directories(folder);
    std::string command = "tar -xJf '" + archive.string() + "' -C '" + folder.string() + "'";
    // Without a member tar extracts the whole archive.
    if (!member.empty())
        command += " " + member;
    return std::system(command.c_str()) == 0 ? std::string() : "Entpacken fehlgeschlagen: " + command;
}

}  // namespace

std::string corpusSkipReason(const std::vector<fs::path>& archives)
{
    const char* skip = std::getenv("NORMARIS_SKIP_CORPUS");
    if (skip && std::string(skip) == "1")
        return "NORMARIS_SKIP_CORPUS=1: der Korpus-Import wird übersprungen";
    for (const fs::path& archive : archives)
        if (!fs::exists(archive))
            return "Der Korpus fehlt (" + archive.string() + "); Test übersprungen";
    return {};
}

std::string unpackCorpus(const fs::path& archive, const fs::path& folder)
{
    // The folder "gesetze" marks an earlier unpacking, so later calls return before tar is
    // started.
    if (fs::exists(folder / "gesetze"))
        return {};
    return untar(archive, folder, {});
}

std::string unpackFromCorpus(const fs::path& archive, const fs::path& folder, const std::string& member)
{
    return untar(archive, folder, member);
}

}  // namespace normaris::test
