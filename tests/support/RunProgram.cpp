/*
 * Starts a child process with its standard output and error on two pipes and collects both with
 * the exit status, by one branch for Windows and one for POSIX. The constructor closes the
 * parent's copies of the write ends, so that the pipes end with their last writer, and keeps the
 * process and the read ends as integers. Finish drains the pipes, waits and releases what was
 * kept; the destructor does the same when nobody called it, and so can block until the child ends.
 */
#include "tests/support/RunProgram.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cwchar>
#include <stdexcept>
#include <thread>

#include "platform/System.h"

namespace qv::test {

#ifdef _WIN32
namespace {
std::wstring Wide(const std::string& utf8) { return sys::PathOf(utf8).wstring(); }

// One argument as CommandLineToArgvW and the C runtime read it back: plain when it has no
// blank or quote, else quoted, with the backslashes before a quote (and before the closing
// quote) doubled and each quote escaped.
std::wstring QuotedArgument(const std::wstring& arg) {
    // An empty argument must go on to the quotes, since bare it would vanish from the command
    // line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A backslash and then a quote: 2 * 1 + 1 = 3 backslashes go before the quote, read back
        // as one backslash and a literal quote. Before any other character the backslashes stay as
        // they are.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

HANDLE Handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
intptr_t Held(HANDLE h) { return reinterpret_cast<intptr_t>(h); }

// Reads a pipe to its end.
void Drain(HANDLE pipe, std::string& into) {
    // ReadFile fails once the last write end is closed and the pipe is empty, which is the normal
    // way out of the loop.
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}
}  // namespace
#endif

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const ProgramOptions& options) {
#ifdef _WIN32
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
    // The block is a run of zero-terminated strings closed by an empty one, so each step skips an
    // entry and its zero.
    for (const wchar_t* p = own; *p != L'\0'; p += std::wcslen(p) + 1) {
        const std::wstring entry(p);
        bool keep = true;
        // Windows variable names ignore case, so unsetting "Path" also drops "PATH".
        for (const std::wstring& d : dropped) keep = keep && ::_wcsicmp(nameOf(entry).c_str(), d.c_str()) != 0;
        if (keep) block += entry + L'\0';
    }
    ::FreeEnvironmentStringsW(own);
    for (const std::string& e : options.env) block += Wide(e) + L'\0';
    block += L'\0';

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!::CreatePipe(&outRead, &outWrite, &inherit, 0) || !::CreatePipe(&errRead, &errWrite, &inherit, 0))
        throw std::runtime_error("cannot make a pipe");
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    out_ = Held(outRead);
    err_ = Held(errRead);
    HANDLE nothing = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the mutable buffer. The handles reach
    // the child only because inheritance is on (TRUE).
    const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                          block.data(), nullptr, &startup, &process);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    ::CloseHandle(nothing);
    // The destructor does not run for a constructor that throws, so the read ends are closed here.
    if (!started) {
        ::CloseHandle(outRead);
        ::CloseHandle(errRead);
        throw std::runtime_error("cannot start " + program);
    }
    ::CloseHandle(process.hThread);
    process_ = Held(process.hProcess);
#else
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("cannot make a pipe");
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    // These pointers lead into argvStrings, which must not change from here on; execv needs the
    // closing null.
    std::vector<char*> argv;
    for (std::string& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start " + program);
    // execv returns only on failure, and the child then leaves with status 127 through _exit,
    // which skips the exit handlers copied from the test. Such a failure therefore shows in the
    // status, not as an exception.
    if (pid == 0) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        // Unsetting comes first, so a name in both lists ends up set. putenv keeps the pointer
        // itself; the strings in options last until execv.
        for (const std::string& n : options.unset) ::unsetenv(n.c_str());
        for (const std::string& e : options.env) ::putenv(const_cast<char*>(e.c_str()));
        // An ignored signal stays ignored across execv, so the default action is restored first.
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
    process_ = pid;
    out_ = out[0];
    err_ = err[0];
#endif
}

StartedProgram::~StartedProgram() {
    if (!finished_) (void)Finish();
}

bool StartedProgram::Running() const {
#ifdef _WIN32
    return ::WaitForSingleObject(Handle(process_), 0) == WAIT_TIMEOUT;
#else
    // Looked at without reaping it, so that Finish still gets the status.
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 when the child is still running, and si_pid, zero from
    // the start, tells the two cases apart.
    return ::waitid(P_PID, static_cast<id_t>(process_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
#endif
}

ProgramResult StartedProgram::Finish() {
    // Set first, so that the destructor does not drain and wait a second time.
    finished_ = true;
    ProgramResult r;
#ifdef _WIN32
    // Both pipes are read at the same time: read in turn, a child blocked on the full second pipe
    // would never end the first.
    std::thread out([this, &r] { Drain(Handle(out_), r.out); });
    Drain(Handle(err_), r.err);
    out.join();
    ::CloseHandle(Handle(out_));
    ::CloseHandle(Handle(err_));
    ::WaitForSingleObject(Handle(process_), INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(Handle(process_), &code);
    ::CloseHandle(Handle(process_));
    r.status = static_cast<int>(code);
#else
    const auto drain = [](int fd, std::string& into) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) into.append(buffer, static_cast<size_t>(n));
        ::close(fd);
    };
    std::thread out([&] { drain(static_cast<int>(out_), r.out); });
    drain(static_cast<int>(err_), r.err);
    out.join();
    int status = 0;
    ::waitpid(static_cast<pid_t>(process_), &status, 0);
    // An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    return r;
}

}  // namespace qv::test
