// Size arithmetic and zero-filled pixel blocks.
//
// Every size that is computed from numbers of a file goes through CheckedMul/CheckedAdd in
// 64 bits, so that no width, height or count can wrap around.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv {

// a * b for non-negative operands, or nullopt when the product does not fit in int64_t.
std::optional<int64_t> CheckedMul(int64_t a, int64_t b);
// a + b for non-negative operands, or nullopt on overflow.
std::optional<int64_t> CheckedAdd(int64_t a, int64_t b);

// Bytes of one uncompressed DIB row: the row's bits rounded up to whole 32-bit words.
// Computed in 64 bits; nullopt when it does not fit.
std::optional<int64_t> DibStride(int64_t width, int64_t bitCount);

// A block of memory of its own, zero-filled, backed by an anonymous mapping (our stand-in for
// an unnamed paging-file section). MapZeroedBlock returns nullptr when the block cannot be
// made (also for a size of 0 or less). UnmapBlock returns false when unmapping fails.
void* MapZeroedBlock(int64_t size);
bool UnmapBlock(void* block, int64_t size);

// Test hook: while set to a value n > 0, the n-th following MapZeroedBlock call fails (and the
// counter clears itself). 0 disables. Lets tests exercise the allocation-failure paths.
void SetMapFailureCountdown(int n);

}  // namespace qv
