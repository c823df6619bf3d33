// A console's code page switched for a program's run and put back once when the run ends,
// whichever way it ends (main returns, exit, abort, Ctrl+C or the console closed): the person's
// console keeps the code page it had. The console is reached through the two calls it is given,
// so that the rule is the same with a stand-in console; platform/win32/System.cpp gives it
// GetConsoleOutputCP and SetConsoleOutputCP.
#pragma once

#include <atomic>

namespace qv::sys {

class CodePageSwitch {
public:
    using Read = unsigned (*)();             // the console's code page; 0: the process has no console
    using Write = bool (*)(unsigned page);   // sets it; false when the console refuses
    constexpr CodePageSwitch(Read read, Write write) : read_(read), write_(write) {}

    // Sets the code page wanted, unless there is no console or it has that page already; true
    // when the page was changed, so that Restore has one to put back. The page first found is
    // the one kept: a second switch does not replace it.
    bool SwitchTo(unsigned wanted);
    // Puts back the code page SwitchTo found, once; later calls, and calls when nothing was
    // switched, do nothing. Safe from a console handler's thread while main ends.
    void Restore();

private:
    Read read_;
    Write write_;
    std::atomic<unsigned> found_{0};  // the page to put back; 0: none
};

}  // namespace qv::sys
