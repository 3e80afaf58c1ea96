// The commands' shared error end: what reaches standard error, in UTF-8, and
// the exit code.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "store/CommandError.h"
#include "store/CppSQLite3.h"
#include "store/Exceptions.h"
#include "text/Encoding.h"

namespace {

struct Case {
    const char* name;
    // Throws the exception under test; written is the complete text then expected on standard
    // error, with prefix and newline.
    std::function<void()> fail;
    const char* written;
};

TEST(CommandError, WritesTheFailureInUtf8AndEndsWithOne)
{
    const Case cases[] = {
        // Program text, Windows-1252 inside.
        {"Program", [] { throw DatabaseException(ansi("Die Datei „Prüfung.dat“ fehlt")); },
         "normaris-build page: Die Datei „Prüfung.dat“ fehlt\n"},
        // SQLite's texts are UTF-8 already and stay as they are.
        {"Sqlite", [] { throw CppSQLite3Exception(SQLITE_ERROR, "no such table: Übersicht"); },
         "normaris-build page: SQLITE_ERROR[1]: no such table: Übersicht\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // Stays 0 if nothing is thrown, so a case that fails to throw is noticed.
        int status = 0;
        try {
            c.fail();
        } catch (...) {
            // Takes no exception as an argument and works on the one being handled, so it must be
            // called inside a catch block.
            status = reportCommandError("normaris-build page");
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.written) << c.name;
        EXPECT_EQ(status, 1) << c.name;
    }
}

// An exception of a foreign type must leave reportCommandError again with its type kept, and
// nothing may have been written before that.
TEST(CommandError, LeavesOtherFailuresAlone)
{
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(
        {
            try {
                throw std::runtime_error("intern");
            } catch (...) {
                reportCommandError("normaris-build page");
            }
        },
        std::runtime_error);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
