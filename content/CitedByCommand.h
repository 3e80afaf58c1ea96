#pragma once

// normaris-build cited-by LIBRARY.dat ID
// Prints the topics that cite ID, one line each ("text id<TAB>title", UTF-8),
// in the order of the list below ID's page. argv[0] is the subcommand name.
// Returns 0, or non-zero after a German message on standard error.
int citedByCommand(int argc, char** argv);
