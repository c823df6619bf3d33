/*
 * Reference-counted pixel memory with copy on write. Holders share one Storage, which knows
 * whether its bytes go back to the heap, to the system or to a lending owner. A pointer from
 * Writable is good for writing only until the block is copied again; after that it has to be asked
 * for anew, or the write would show in the other holders.
 */
#include "platform/PixelBlock.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/Exceptions.h"
#include "platform/Memory.h"

namespace qv {

struct PixelBlock::Storage {
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    // For borrowed bytes this says where a later copy is allocated, not where the bytes came from.
    Source source = Source::Heap;
    bool released = false;
    std::shared_ptr<const void> owner;  // set: the bytes are borrowed from it

    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage() { (void)Free(); }

    bool Free() {
        if (released || bytes == nullptr) return true;
        // Set before the memory goes back, so the destructor that runs after an explicit Free does
        // nothing, even when unmapping failed.
        released = true;
        if (owner) {
            // Borrowed bytes must never reach free or UnmapBlock; dropping the reference is all
            // that is due.
            owner.reset();
            return true;
        }
        if (source == Source::Heap) {
            std::free(bytes);
            return true;
        }
        return UnmapBlock(bytes, size);
    }
};

PixelBlock PixelBlock::TryMake(int64_t size, Source source) {
    PixelBlock block;
    if (size <= 0) return block;
    void* bytes = nullptr;
    if (source == Source::Mapping) {
        bytes = MapZeroedBlock(size);
    } else if (static_cast<uint64_t>(size) <= SIZE_MAX) {
        bytes = std::calloc(static_cast<size_t>(size), 1);
    }
    if (bytes == nullptr) return block;
    // No Storage holds the bytes yet, so a failure here has to give them back by hand.
    try {
        block.storage_ = std::make_shared<Storage>();
    } catch (...) {
        if (source == Source::Mapping) UnmapBlock(bytes, size);
        else std::free(bytes);
        throw EOutOfMemory();
    }
    block.storage_->bytes = static_cast<uint8_t*>(bytes);
    block.storage_->size = size;
    block.storage_->source = source;
    return block;
}

PixelBlock PixelBlock::Make(int64_t size, Source source) {
    PixelBlock block = TryMake(size, source);
    if (block.Empty()) throw EOutOfMemory();
    return block;
}

PixelBlock PixelBlock::Borrow(std::shared_ptr<const void> owner, const uint8_t* bytes, int64_t size,
                              Source copies) {
    PixelBlock block;
    if (size <= 0 || bytes == nullptr || !owner) return block;
    try {
        block.storage_ = std::make_shared<Storage>();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    // Never written through: Writable() copies first.
    block.storage_->bytes = const_cast<uint8_t*>(bytes);
    block.storage_->size = size;
    block.storage_->source = copies;
    block.storage_->owner = std::move(owner);
    return block;
}

int64_t PixelBlock::Size() const { return storage_ ? storage_->size : 0; }

const uint8_t* PixelBlock::Bytes() const { return storage_ ? storage_->bytes : nullptr; }

bool PixelBlock::IsMapping() const { return storage_ && !storage_->owner && storage_->source == Source::Mapping; }

uint8_t* PixelBlock::Writable() {
    if (!storage_) return nullptr;
    // A borrowed block is copied even for a sole holder, because its bytes belong to the owner.
    if (storage_.use_count() > 1 || storage_->owner) {
        // The copy is complete before storage_ changes, so EOutOfMemory leaves this block as it
        // was.
        PixelBlock copy = Make(storage_->size, storage_->source);
        std::memcpy(copy.storage_->bytes, storage_->bytes, static_cast<size_t>(storage_->size));
        storage_ = std::move(copy.storage_);
    }
    return storage_->bytes;
}

bool PixelBlock::Release() {
    if (!storage_) return true;
    bool ok = true;
    // With other holders left nothing is freed, and the answer stays true.
    if (storage_.use_count() == 1) ok = storage_->Free();
    storage_.reset();
    return ok;
}

}  // namespace qv
