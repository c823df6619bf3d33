// qv-console-code-page.exe, for scripts/windows-check: prints the console's output code page
// ("code-page=932"), so that a batch file sees whether a program left the page it found.
// With --ctrl-c it sets the console to code page 932, as a Japanese console has it, and runs
// itself as a child that switches the page to UTF-8 as quorvane-cli does
// (sys::PrepareStandardStreams), says "switched" and waits to be stopped by a Ctrl+C typed into
// the console; the parent outlives the Ctrl+C and prints the page the child left.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/System.h"

namespace {

int PrintCodePage() {
    std::printf("code-page=%u\n", ::GetConsoleOutputCP());
    return 0;
}

// The child: nothing ends it but the Ctrl+C (the wait is only a guard for a lost one).
int SwitchAndWait() {
    qv::sys::PrepareStandardStreams();
    std::printf("%s\n", ::GetConsoleOutputCP() == CP_UTF8 ? "switched" : "not-switched");
    std::fflush(stdout);
    ::Sleep(60000);
    return 5;
}

// The parent takes the Ctrl+C as handled, so that it lives on to look at the console.
BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

int StopChildWithCtrlC() {
    if (!::SetConsoleOutputCP(932)) return 6;
    ::SetConsoleCtrlHandler(KeepRunning, TRUE);
    std::wstring program(MAX_PATH, L'\0');
    program.resize(::GetModuleFileNameW(nullptr, program.data(), MAX_PATH));
    std::wstring line = L"\"" + program + L"\" --switch-and-wait";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &child))
        return 7;
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(child.hProcess, &status);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    // The child's own return is the guard's 5; the system's handler ends it with another
    // (STATUS_CONTROL_C_EXIT on Windows, 0 under Wine).
    std::printf("child=%s\n", status == 5 ? "not-stopped" : "stopped");
    return PrintCodePage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--ctrl-c") == 0) return StopChildWithCtrlC();
    if (argc == 2 && std::strcmp(argv[1], "--switch-and-wait") == 0) return SwitchAndWait();
    return PrintCodePage();
}
