#pragma once

// normaris-build import QUELLORDNER AUSGABE.dat [--threads N] [--log DATEI]
// argv[0] is "import". Messages go to standard error, the summary to
// standard output, both in UTF-8. Returns the exit code.
int importCommand(int argc, char** argv);
