// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "program_run.h"

#include <cerrno>
#include <csignal>
#include <string_view>

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_folder.h"

// Starts a program with its output and errors sent where a test wants them, waits for it, and
// reports its exit status, peak memory and captured text. RunProgram lists the child's descriptor
// changes first, spawns, and then collects. Errors on a terminal are drained by ReadAll while the
// child runs, whereas captured files are read only after it has ended.
extern char** environ;

namespace tavrix::test {

namespace {

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;  // a terminal's master side says EIO once the child is gone
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, ErrorsTo errorsTo,
                      std::string outPath, OutputTo outputTo, const std::string& term) {
    const TestFolder capture;
    if (outPath.empty()) outPath = capture / "out";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    // argv needs writable characters, so it points into these copies; the vector must not change
    // until the spawn is done.
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // The caller's own TERM is left out, so an empty `term` starts the program with no TERM at
        // all.
        if (std::string_view(*entry).substr(0, 5) != "TERM=") environment.push_back(*entry);
    }
    std::string termEntry = "TERM=" + term;
    if (!term.empty()) environment.push_back(termEntry.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int pipeEnds[2] = {-1, -1};
    switch (outputTo) {
        case OutputTo::File:
            posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            break;
        case OutputTo::Closed: posix_spawn_file_actions_addclose(&actions, 1); break;
        case OutputTo::PipeWithoutReader:
            // Both ends close on exec, but the duplicate made as descriptor 1 does not, so the
            // child has just that one. With the read end closed, its writes have no reader.
            EXPECT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
            close(pipeEnds[0]);
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
            break;
    }
    int master = -1;
    int slave = -1;
    const bool terminal = errorsTo != ErrorsTo::Pipe;
    if (terminal) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 200;
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        // These actions run in the child in the order they were added, so the slave is duplicated
        // before it is closed.
        posix_spawn_file_actions_adddup2(&actions, slave, 2);
        if (errorsTo == ErrorsTo::TerminalSharedWithOutput) posix_spawn_file_actions_adddup2(&actions, slave, 1);
        posix_spawn_file_actions_addclose(&actions, master);
        posix_spawn_file_actions_addclose(&actions, slave);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, (capture / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = -1;
    // An ignored signal stays ignored in the program started.
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    // With SIGPIPE ignored, the child's write fails with EPIPE instead of ending it. The old
    // handling returns right after the spawn.
    if (outputTo == OutputTo::PipeWithoutReader) sigaction(SIGPIPE, &ignore, &before);
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment.data());
    if (outputTo == OutputTo::PipeWithoutReader) {
        sigaction(SIGPIPE, &before, nullptr);
        close(pipeEnds[1]);
    }
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (terminal) {
        // The parent's slave must be closed first, or the master would never report an end and
        // ReadAll would wait forever. Reading comes before wait4 because a child that fills the
        // terminal's buffer would otherwise block.
        close(slave);
        if (spawned == 0) run.err = ReadAll(master);
        close(master);
    }
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.peakKb = usage.ru_maxrss;
    // A program ended by a signal reports 128 plus its number, as shells do: signal 9 gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Output is read back only from the default file; with a path of the caller's, `out` is not
    // filled.
    if (outputTo == OutputTo::File && outPath == capture / "out") run.out = capture.Read("out");
    if (!terminal) run.err = capture.Read("err");
    return run;
}

}  // namespace tavrix::test
