// Fuzz target: a clock file read back into a design (the reader, each part's PNG through the
// part loading path) and the design exported again.
#include <cstddef>
#include <cstdint>

#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "import/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Parts up to 2^20 pixels keep the pace; the size checks see every size.
    qv::import::SetPixelLimit(int64_t{1} << 20);
    try {
        const qv::ClockDesign design = qv::ReadClockDesign(qv::Bytes(data, data + size));
        (void)qv::BuildClockFile(design, "fuzz.scl");
    } catch (const qv::Exception&) {
    }
    return 0;
}
