#pragma once

// normaris-build search LIBRARY.dat [--any] [--mode exact|prefix|suffix|either]
//                                   [--phrase] [--expert] QUERY
// Runs a full-text search as the search window does and prints one line per
// hit (topic id, text id, title; tab-separated, UTF-8) in the window's order,
// then "N Themen gefunden". A refused query or a query-syntax error is
// reported on standard error with exit status 2. argv[0] is "search".
int searchCommand(int argc, char** argv);
