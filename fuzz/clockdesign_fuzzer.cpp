// Fuzz target: a clock file read back into a design (the reader, each part's PNG through the
// part loading path) and the design exported again.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "import/Picture.h"
#include "platform/ByteOrder.h"
#include "platform/FileHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const qv::ClockDesign design = qv::ReadClockDesign(qv::Bytes(data, data + size));
        (void)qv::BuildClockFile(design, "fuzz.scl");
    } catch (const qv::Exception&) {
    }
    return 0;
}

// libFuzzer's own mutation; absent in the replay driver, which never calls the mutator below.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) __attribute__((weak));

namespace {

// Gives every PNG chunk that lies whole in the data the CRC of its content, so that mutations
// inside the part pictures get past the reader's CRC check and on to the PNG decoder.
void RepairPngCrcs(uint8_t* data, size_t size) {
    for (size_t at = 0; at + 8 <= size; ++at) {
        if (std::memcmp(data + at, qv::kPngSignature.data(), 8) != 0) continue;
        size_t c = at + 8;
        while (c + 12 <= size) {
            const uint32_t length = qv::GetBE32(data + c);
            if (length > size - c - 12) break;
            const uint32_t crc = static_cast<uint32_t>(crc32(0, data + c + 4, length + 4));
            for (int i = 0; i < 4; ++i) data[c + 8 + length + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
            const bool end = std::memcmp(data + c + 4, "IEND", 4) == 0;
            c += 12 + length;
            if (end) break;
        }
        at = c - 1;
    }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    // Every other input keeps its damaged CRCs, so that the reader's refusals stay covered.
    if (seed % 2 == 0) RepairPngCrcs(data, size);
    return size;
}
