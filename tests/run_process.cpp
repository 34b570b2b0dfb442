/*
 * Runs a program to its end with stdin from /dev/null and stdout and stderr sent to two new
 * temporary files, then reads both files into a ProcessResult and deletes them. The files are
 * created before the spawn because the child opens them without O_CREAT.
 */
#include "run_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace corvalen::testing {

namespace {

// Reads the whole file as bytes; a file with nothing in it gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string tempPath(const char* stem)
{
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/corvalen-test-%s-%d-XXXXXX", stem, getpid());
    // mkstemp replaces the XXXXXX and creates the file; only the path is kept, so the descriptor
    // is closed at once.
    const int fd = mkstemp(name);
    if (fd >= 0)
        close(fd);
    return name;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args)
{
    const std::string outPath = tempPath("out");
    const std::string errPath = tempPath("err");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens run in the child before exec, replacing descriptors 0, 1 and 2.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    ProcessResult result;
    pid_t pid = 0;
    // posix_spawn takes the path as given and does no PATH search.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // A process ended by a signal leaves exitStatus at its default.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.exitStatus = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read only after waitpid, so the child has finished writing.
    result.out = readAll(outPath);
    result.err = readAll(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

}  // namespace corvalen::testing
