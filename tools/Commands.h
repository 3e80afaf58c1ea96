#pragma once

// Subcommands of normaris-build. Each gets argv[0] = its own name and returns
// the exit code; messages go to standard error in UTF-8.
int buildCommand(int argc, char** argv);
int checkCommand(int argc, char** argv);
