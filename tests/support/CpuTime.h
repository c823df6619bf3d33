// The CPU time this process has used, for the budget guards of tests that run the code in
// process: a busy machine stretches the wall clock of a test but not the work it does, so a
// limit on CPU time holds wherever the test runs. (A child's CPU time: tests/support/ChildRun.h.)
#pragma once

namespace qv::test {

// User and system time of every thread of this process so far, in seconds.
double ProcessCpuSeconds();

// The process's CPU seconds since the stopwatch was made.
class CpuStopwatch {
public:
    CpuStopwatch() : start_(ProcessCpuSeconds()) {}
    double Seconds() const { return ProcessCpuSeconds() - start_; }

private:
    double start_;
};

}  // namespace qv::test
