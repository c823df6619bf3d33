// The process's CPU time from the system: GetProcessTimes on Windows (the C library's clock()
// counts wall time there), the process CPU-time clock elsewhere.
#include "tests/support/CpuTime.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace qv::test {

double ProcessCpuSeconds() {
#ifdef _WIN32
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;  // 100 ns ticks
#else
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
#endif
}

}  // namespace qv::test
