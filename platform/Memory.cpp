/*
 * Size arithmetic that answers nullopt instead of a wrapped number, and zero-filled blocks
 * obtained from the system layer. DibStride chains the checked operations, so a failure in either
 * ends the chain. Nothing here records a block's size, so UnmapBlock has to be given the one used
 * for mapping.
 */
#include "platform/Memory.h"

#include <atomic>

#include "platform/System.h"

namespace qv {

std::optional<int64_t> CheckedMul(int64_t a, int64_t b) {
    if (a < 0 || b < 0) return std::nullopt;
    int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) return std::nullopt;
    return result;
}

std::optional<int64_t> CheckedAdd(int64_t a, int64_t b) {
    if (a < 0 || b < 0) return std::nullopt;
    int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result)) return std::nullopt;
    return result;
}

std::optional<int64_t> DibStride(int64_t width, int64_t bitCount) {
    auto bits = CheckedMul(width, bitCount);
    if (!bits) return std::nullopt;
    auto rounded = CheckedAdd(*bits, 31);
    if (!rounded) return std::nullopt;
    // Width 5 at 24 bits is 120 bits; 151 / 32 gives 4 words, so 16 bytes.
    return (*rounded / 32) * 4;
}

namespace {
std::atomic<int> gMapFailureCountdown{0};

// True when the test hook says that this call is the one that fails.
bool FailThisMap() {
    int current = gMapFailureCountdown.load();
    while (current > 0) {
        // A failed exchange reloads current, and the loop tries again with the fresh count.
        if (gMapFailureCountdown.compare_exchange_weak(current, current - 1)) return current == 1;
    }
    return false;
}
}  // namespace

void* MapZeroedBlock(int64_t size) {
    // Comes before the size tests, so a call with a bad size uses up a count too.
    if (FailThisMap()) return nullptr;
    if (size <= 0) return nullptr;
    if (static_cast<uint64_t>(size) > static_cast<uint64_t>(SIZE_MAX)) return nullptr;
    return sys::ZeroedPages(static_cast<size_t>(size));
}

bool UnmapBlock(void* block, int64_t size) {
    if (block == nullptr || size <= 0) return false;
    return sys::FreeZeroedPages(block, static_cast<size_t>(size));
}

void SetMapFailureCountdown(int n) { gMapFailureCountdown.store(n > 0 ? n : 0); }

}  // namespace qv
