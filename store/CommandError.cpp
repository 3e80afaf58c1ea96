/*
 * Turns the exception in flight into one line on standard error and exit code 1.
 */
#include "store/CommandError.h"

#include <cstdio>

#include "store/CppSQLite3.h"
#include "store/Exceptions.h"
#include "text/Encoding.h"

int reportCommandError(const char* command)
{
    try {
        // Needs a current exception: outside a catch block this calls std::terminate.
        throw;
    } catch (const BaseException& e) {
        std::fprintf(stderr, "%s: %s\n", command, utf8(e.message()).c_str());
    } catch (const CppSQLite3Exception& e) {
        // SQLite's texts are UTF-8 already.
        std::fprintf(stderr, "%s: %s\n", command, e.message());
    }
    return 1;
}
