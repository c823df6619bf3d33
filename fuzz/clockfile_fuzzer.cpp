// Fuzz target: the clock file reader behind "inspect".
#include <cstddef>
#include <cstdint>

#include "clock/ClockFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)qv::ReadClockFile(qv::Bytes(data, data + size));
    } catch (const qv::EClockFileError&) {
    }
    return 0;
}
