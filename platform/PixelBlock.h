// Pixel memory: one block type behind every picture (the part picture's DIB, the bitmap and the
// PNG encoder's pixel buffer). A block is zero-filled when made and freed when its last holder
// lets go; holders share it read-only, and Writable() gives a holder a block of its own first
// (copy on write), so a picture passes from one layer to the next without a copy.
#pragma once

#include <cstdint>
#include <memory>

namespace qv {

class PixelBlock {
public:
    // Where the memory comes from: an anonymous mapping of its own (our stand-in for a paging
    // file section), or the heap. Both come zero-filled from the system, without a pass over
    // the memory here.
    enum class Source { Mapping, Heap };

    // An empty block: no memory, size 0.
    PixelBlock() = default;
    // A zero-filled block of size bytes, or an empty one when it cannot be made (size of 0 or
    // less, or no memory).
    static PixelBlock TryMake(int64_t size, Source source);
    // The same, raising EOutOfMemory when the block cannot be made.
    static PixelBlock Make(int64_t size, Source source);
    // A read-only block over size bytes that owner keeps alive (a file read once and kept, whose
    // pixel rows are used where they lie): shared like any block, and Writable() always gives
    // the holder a copy of its own, made from `copies`. Not a mapping of its own.
    static PixelBlock Borrow(std::shared_ptr<const void> owner, const uint8_t* bytes, int64_t size,
                             Source copies);

    // Copies share the memory; moves hand it over.
    PixelBlock(const PixelBlock&) = default;
    PixelBlock& operator=(const PixelBlock&) = default;
    PixelBlock(PixelBlock&&) noexcept = default;
    PixelBlock& operator=(PixelBlock&&) noexcept = default;
    ~PixelBlock() = default;

    bool Empty() const { return storage_ == nullptr; }
    int64_t Size() const;
    const uint8_t* Bytes() const;
    bool IsMapping() const;
    // How many holders share the memory (0 for an empty block).
    long Holders() const { return storage_.use_count(); }
    // The memory to write to: while it is shared, this holder first gets a copy of its own
    // (from the same source). Raises EOutOfMemory when the copy cannot be made.
    uint8_t* Writable();
    // Lets go of the memory (freed when no other holder has it).
    void Reset() { storage_.reset(); }
    // Lets go of the memory and reports whether giving back a block of our own succeeded;
    // false only when the system refused to unmap it.
    bool Release();

private:
    struct Storage;
    std::shared_ptr<Storage> storage_;
};

}  // namespace qv
