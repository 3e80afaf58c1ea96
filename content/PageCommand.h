#pragma once

// normaris-build page LIBRARY.dat ID [--popup | --print-all]
// Writes the assembled topic page (or popup, or print-all page) of ID to
// standard output. argv[0] is the subcommand name ("page"). Returns 0, or
// non-zero after a German message on standard error (UTF-8).
int pageCommand(int argc, char** argv);
