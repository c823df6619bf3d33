// Runs a program as a child process and measures it: peak resident memory and CPU time as the
// kernel counts them for the child (wait4), and the wall time. The child is killed when it
// passes a cap on its resident memory (polled), its CPU time (RLIMIT_CPU) or the wall time, so
// that a runaway command cannot take the machine with it; the result says which cap it hit.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

struct ChildCaps {
    int64_t rssMb = 1024;   // killed above this resident size
    double cpuSeconds = 15; // killed (SIGKILL from RLIMIT_CPU's hard limit) past this
    double wallSeconds = 60;
};

struct ChildResult {
    int exitCode = -1;  // -1 when the child ended by a signal
    int signal = 0;
    double peakMb = 0;      // ru_maxrss
    double cpuSeconds = 0;  // ru_utime + ru_stime
    double wallSeconds = 0;
    std::string killedFor;  // "" or the cap that killed it: "memory", "cpu", "time"
    std::string err;        // standard error, whole

    bool Exited(int code) const { return signal == 0 && exitCode == code; }
    std::string Status() const {
        if (!killedFor.empty()) return "killed (" + killedFor + " cap)";
        if (signal != 0) return "signal " + std::to_string(signal);
        return "exit " + std::to_string(exitCode);
    }
};

namespace childrun_detail {
// The child's resident size in MB from /proc, or -1 when it cannot be read.
inline double ResidentMb(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return -1;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
}  // namespace childrun_detail

// Starts program with args (argv[0] is the program), standard input from /dev/null, standard
// output discarded, standard error into errFile (read back into the result). env entries
// ("NAME=value") are set in the child on top of the test's environment. With a non-negative
// killAfter the child is sent SIGKILL that long after it started (the kill -9 tests).
inline ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                            const std::string& errFile, const ChildCaps& caps = {},
                            const std::vector<std::string>& env = {}, double killAfter = -1) {
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        const auto cpu = static_cast<rlim_t>(caps.cpuSeconds + 0.999);
        const rlimit cpuLimit{cpu, cpu};
        setrlimit(RLIMIT_CPU, &cpuLimit);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        execv(program.c_str(), argv.data());
        _exit(127);
    }

    ChildResult r;
    int status = 0;
    rusage usage{};
    bool killed = false;
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0) throw std::runtime_error("wait4 failed");
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!killed) {
            if (killAfter >= 0 && wall >= killAfter) {
                kill(pid, SIGKILL);
                killed = true;
            } else if (childrun_detail::ResidentMb(pid) > static_cast<double>(caps.rssMb)) {
                r.killedFor = "memory";
            } else if (wall > caps.wallSeconds) {
                r.killedFor = "time";
            }
            if (!r.killedFor.empty()) {
                kill(pid, SIGKILL);
                killed = true;
            }
        }
        // Polled often enough for the memory cap to catch a fast-growing child and for the
        // kill -9 tests' delays, which are a fraction of a short command's run.
        std::this_thread::sleep_for(std::chrono::microseconds(killAfter >= 0 ? 200 : 5000));
    }
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (WIFEXITED(status)) {
        r.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
        if (r.killedFor.empty() && (r.signal == SIGXCPU || (r.signal == SIGKILL && !killed)))
            r.killedFor = "cpu";
    }
    std::ifstream e(errFile, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    return r;
}

}  // namespace qv::test
