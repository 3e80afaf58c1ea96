#pragma once

// The end every normaris-build subcommand shares. Call it in a catch (...)
// around the command's work: a failure of the program or of SQLite is written
// to standard error as "COMMAND: TEXT" in UTF-8 and ends the command with
// exit code 1. Any other exception goes on up unchanged.
int reportCommandError(const char* command);
