// Runs a program as a child process of the test, on POSIX systems and on Windows alike: the
// arguments in UTF-8, variables added to or taken out of the test's environment, standard input
// from nowhere, and standard output and standard error captured whole with the exit status.
// (The budget tests' resource measures of a child are tests/support/ChildRun.h, POSIX-only.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct ProgramResult {
    int status = -1;  // the exit status, or 128 + the signal that ended the program
    std::string out;
    std::string err;
};

struct ProgramOptions {
    std::vector<std::string> unset;  // names of variables the child does not get
    std::vector<std::string> env;    // "NAME=value", set on top of the rest
    // POSIX only: a file-size limit (RLIMIT_FSIZE, with SIGXFSZ at its default action); 0: none.
    uint64_t fileSizeLimit = 0;
};

// A program started and not yet waited for (throws std::runtime_error when it cannot start).
class StartedProgram {
public:
    StartedProgram(const std::string& program, const std::vector<std::string>& args,
                   const ProgramOptions& options = {});
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    ~StartedProgram();

    // Whether the program has not ended yet.
    bool Running() const;
    // Reads both outputs to their end and waits for the program.
    ProgramResult Finish();

private:
    // The process and the read ends of its output pipes: a HANDLE each on Windows, else the
    // pid and two file descriptors.
    intptr_t process_ = -1, out_ = -1, err_ = -1;
    bool finished_ = false;
};

inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const ProgramOptions& options = {}) {
    return StartedProgram(program, args, options).Finish();
}

}  // namespace qv::test
