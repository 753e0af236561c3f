// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <string>
#include <vector>

namespace tavrix::test {

/// Where a program's standard error goes; with TerminalSharedWithOutput its
/// standard output goes to the same terminal, and ProgramRun::err holds what
/// both wrote.
enum class ErrorsTo { Pipe, Terminal, TerminalSharedWithOutput };

/// What a program's standard output is: the file `outPath` of RunProgram,
/// closed, or a pipe whose reader has gone, with SIGPIPE ignored, so that
/// every write fails with EPIPE.
enum class OutputTo { File, Closed, PipeWithoutReader };

/// How a program run ended and what it wrote.
struct ProgramRun {
    int status = -1;  ///< the exit status, or 128 + the signal that ended it
    std::string out;  ///< standard output, when it was captured
    std::string err;  ///< standard error (or the terminal's text)
    long peakKb = 0;  ///< the program's peak resident size (ru_maxrss), in KiB
};

/// Runs `program` with `args` as raw bytes and standard input empty; standard
/// output goes to `outPath` (captured into ProgramRun::out when empty) unless
/// `outputTo` says otherwise, standard error to a capture file or to a
/// terminal 200 columns wide. TERM is `term` (unset when empty), so that a run
/// does not depend on the shell that started the tests. Fails the current
/// test when the program cannot be started.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      ErrorsTo errorsTo = ErrorsTo::Pipe, std::string outPath = "",
                      OutputTo outputTo = OutputTo::File, const std::string& term = "xterm");

}  // namespace tavrix::test
