// Runs a program as a child process of the test, on POSIX systems and on Windows alike: the
// arguments in UTF-8, variables added to or taken out of the test's environment, standard input
// from nowhere, and standard output and standard error captured whole with the exit status.
// (The budget tests' resource measures of a child are tests/support/ChildRun.h, POSIX-only.)
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/System.h"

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

#ifdef _WIN32
namespace runprogram_detail {
inline std::wstring Wide(const std::string& utf8) { return sys::PathOf(utf8).wstring(); }

// One argument as CommandLineToArgvW and the C runtime read it back: plain when it has no
// blank or quote, else quoted, with the backslashes before a quote (and before the closing
// quote) doubled and each quote escaped.
inline std::wstring QuotedArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// Reads a pipe to its end.
inline void Drain(HANDLE pipe, std::string& into) {
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}
}  // namespace runprogram_detail
#endif

// A program started and not yet waited for.
class StartedProgram {
public:
    StartedProgram(const std::string& program, const std::vector<std::string>& args,
                   const ProgramOptions& options = {}) {
#ifdef _WIN32
        using namespace runprogram_detail;
        if (options.fileSizeLimit != 0) throw std::runtime_error("no file-size limit on this system");
        std::wstring line = QuotedArgument(Wide(program));
        for (const std::string& a : args) line += L" " + QuotedArgument(Wide(a));

        // The environment block: the test's own, less the names unset or set anew, then the additions.
        const auto nameOf = [](const std::wstring& entry) {
            // "=C:=C:\..." entries keep their leading '='.
            return entry.substr(0, entry.find(L'=', 1));
        };
        std::vector<std::wstring> dropped;
        for (const std::string& n : options.unset) dropped.push_back(Wide(n));
        for (const std::string& e : options.env) dropped.push_back(nameOf(Wide(e)));
        std::wstring block;
        wchar_t* own = ::GetEnvironmentStringsW();
        for (const wchar_t* p = own; *p != L'\0'; p += std::wcslen(p) + 1) {
            const std::wstring entry(p);
            bool keep = true;
            for (const std::wstring& d : dropped) keep = keep && ::_wcsicmp(nameOf(entry).c_str(), d.c_str()) != 0;
            if (keep) block += entry + L'\0';
        }
        ::FreeEnvironmentStringsW(own);
        for (const std::string& e : options.env) block += Wide(e) + L'\0';
        block += L'\0';

        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE outWrite = nullptr, errWrite = nullptr;
        if (!::CreatePipe(&out_, &outWrite, &inherit, 0) || !::CreatePipe(&err_, &errWrite, &inherit, 0))
            throw std::runtime_error("cannot make a pipe");
        ::SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(err_, HANDLE_FLAG_INHERIT, 0);
        HANDLE nothing = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                       OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nothing;
        startup.hStdOutput = outWrite;
        startup.hStdError = errWrite;
        PROCESS_INFORMATION process{};
        const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                              block.data(), nullptr, &startup, &process);
        ::CloseHandle(outWrite);
        ::CloseHandle(errWrite);
        ::CloseHandle(nothing);
        if (!started) throw std::runtime_error("cannot start " + program);
        ::CloseHandle(process.hThread);
        process_ = process.hProcess;
#else
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("cannot make a pipe");
        std::vector<std::string> argvStrings{program};
        argvStrings.insert(argvStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argvStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("cannot start " + program);
        if (pid_ == 0) {
            const int nothing = ::open("/dev/null", O_RDONLY);
            ::dup2(nothing, 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::close(out[0]);
            ::close(err[0]);
            for (const std::string& n : options.unset) ::unsetenv(n.c_str());
            for (const std::string& e : options.env) ::putenv(const_cast<char*>(e.c_str()));
            if (options.fileSizeLimit != 0) {
                ::signal(SIGXFSZ, SIG_DFL);
                const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
#endif
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    ~StartedProgram() {
        if (!finished_) (void)Finish();
    }

    // Whether the program has not ended yet.
    bool Running() const {
#ifdef _WIN32
        return ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
#else
        // Looked at without reaping it, so that Finish still gets the status.
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
#endif
    }

    // Reads both outputs to their end and waits for the program.
    ProgramResult Finish() {
        finished_ = true;
        ProgramResult r;
#ifdef _WIN32
        std::thread out([this, &r] { runprogram_detail::Drain(out_, r.out); });
        runprogram_detail::Drain(err_, r.err);
        out.join();
        ::CloseHandle(out_);
        ::CloseHandle(err_);
        ::WaitForSingleObject(process_, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(process_, &code);
        ::CloseHandle(process_);
        r.status = static_cast<int>(code);
#else
        const auto drain = [](int fd, std::string& into) {
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) into.append(buffer, static_cast<size_t>(n));
            ::close(fd);
        };
        std::thread out([&] { drain(out_, r.out); });
        drain(err_, r.err);
        out.join();
        int status = 0;
        ::waitpid(pid_, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
        return r;
    }

private:
#ifdef _WIN32
    HANDLE process_ = nullptr, out_ = nullptr, err_ = nullptr;
#else
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
#endif
    bool finished_ = false;
};

inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const ProgramOptions& options = {}) {
    return StartedProgram(program, args, options).Finish();
}

}  // namespace qv::test
