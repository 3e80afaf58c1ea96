// Whole processes timed side by side, and the floor of a full-text search
// as a process of its own.
//
//   normaris_process_bench match LIBRARY EXPRESSION
//     opens the library, runs the window's MATCH statement with the UTF-8
//     expression and steps it to the end, reading both columns: a search
//     by the cheapest means (one thread, a connection without locks, a page
//     cache as small as the command's), printing nothing.
//   normaris_process_bench time ROUNDS NAME PROGRAM ARG... ";" NAME ... ";"
//     starts each program ROUNDS times, one after the other in every round
//     (so that all see the same load), output to /dev/null, and prints each
//     one's median wall time and the first one's ratio to it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/build/Sqlite.h"

extern char** environ;

namespace {

int match(const char* library, const char* expression)
{
    try {
        const normaris::build::Connection connection(library, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        normaris::build::execute(connection.handle(), "PRAGMA cache_size = 100");
        normaris::build::Statement hits(connection.handle(),
                                        "SELECT topicID, topic_title FROM fulltext AS f LEFT JOIN topics AS t "
                                        "ON t.topicID = f.rowid WHERE fulltext MATCH ? ");
        hits.bind(1, std::string(expression));
        while (hits.step()) {
            hits.integer(0);
            hits.textView(1);
        }
        return 0;
    } catch (const normaris::build::SqliteError& error) {
        std::fprintf(stderr, "%s: %s\n", library, error.what());
        return 1;
    }
}

struct Command {
    std::string name;
    std::vector<char*> argv;
    std::vector<double> seconds;
};

double run(Command& command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, command.argv[0], &actions, nullptr, command.argv.data(), environ) != 0) {
        std::fprintf(stderr, "%s: cannot start %s\n", command.name.c_str(), command.argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto ended = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: %s failed\n", command.name.c_str(), command.argv[0]);
        std::exit(1);
    }
    return std::chrono::duration<double>(ended - started).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int time(int argc, char** argv)
{
    const int rounds = std::atoi(argv[0]);
    std::vector<Command> commands;
    for (int i = 1; i < argc;) {
        Command command;
        command.name = argv[i++];
        while (i < argc && std::strcmp(argv[i], ";") != 0)
            command.argv.push_back(argv[i++]);
        ++i;
        if (command.argv.empty())
            return 2;
        command.argv.push_back(nullptr);
        commands.push_back(std::move(command));
    }
    if (rounds < 1 || commands.empty())
        return 2;
    for (Command& command : commands)
        run(command);  // warm: the files in the page cache
    for (int round = 0; round < rounds; ++round)
        for (Command& command : commands)
            command.seconds.push_back(run(command));
    const double first = median(commands.front().seconds);
    for (const Command& command : commands) {
        const double m = median(command.seconds);
        std::printf("%-40s %8.2f ms", command.name.c_str(), m * 1000);
        if (&command != &commands.front())
            std::printf("   %s / this: %.2f", commands.front().name.c_str(), first / m);
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "match") == 0)
        return match(argv[2], argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "time") == 0)
        return time(argc - 2, argv + 2);
    std::fprintf(stderr, "Aufruf: normaris_process_bench match BIBLIOTHEK AUSDRUCK\n"
                         "       normaris_process_bench time RUNDEN NAME PROGRAMM ARG... \\; ...\n");
    return 2;
}
