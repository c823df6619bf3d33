/*
 * Byte streams over growing memory, fixed memory and files, behind one interface. Read and Write
 * report how much they moved, and ReadBuffer and WriteBuffer turn a short count into an exception.
 * The memory streams share the arithmetic of SeekTarget, while the file stream leaves its position
 * to the system's descriptor. In a file stream a negative fd_ means closed, and its operations
 * then do nothing or report nothing moved. ReadWholeFile builds on the checks made when a file is
 * opened for reading.
 */
#include "platform/Streams.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/Budgets.h"
#include "platform/Exceptions.h"
#include "platform/System.h"

namespace qv {

// ---- TStream ----

int64_t TStream::Size() {
    // Measures by moving to the end and back, so the stream has to be seekable.
    const int64_t pos = Seek(0, SeekOrigin::Current);
    const int64_t size = Seek(0, SeekOrigin::End);
    Seek(pos, SeekOrigin::Beginning);
    return size;
}

int64_t TStream::Remaining() {
    const int64_t pos = Position();
    const int64_t size = Size();
    // Seeking past the end is allowed, so the difference could be negative; that counts as nothing
    // remaining.
    if (pos < 0 || pos >= size) return 0;
    return size - pos;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count == 0) return;
    // A negative count is refused before Read is called. After a short read the position has
    // already moved past the bytes that were there.
    if (count < 0 || Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count == 0) return;
    if (count < 0 || Write(buffer, count) != count) throw EWriteError();
}

namespace {
// New position for a seek, or -1 when it cannot be computed.
int64_t SeekTarget(int64_t pos, int64_t size, int64_t offset, SeekOrigin origin) {
    int64_t base = 0;
    switch (origin) {
        case SeekOrigin::Beginning: base = 0; break;
        case SeekOrigin::Current: base = pos; break;
        case SeekOrigin::End: base = size; break;
    }
    int64_t target = 0;
    // With size 100, an offset of -10 from the end gives 90; from position 5, an offset of -6
    // gives -1 and is refused. There is no upper bound, so a target beyond the size is accepted.
    if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
    return target;
}
}  // namespace

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    const int64_t size = Size();
    if (count <= 0 || pos_ >= size) return 0;
    const int64_t n = std::min(count, size - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

const uint8_t* TMemoryStream::Memory(int64_t count) {
    // Looks ahead without moving the position. Comparing count with the bytes left avoids the sum
    // pos_ + count, which could overflow. The pointer holds only until data_ is resized or
    // released.
    return count >= 0 && pos_ <= Size() && count <= Size() - pos_ ? data_.data() + pos_ : nullptr;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    int64_t end = 0;
    // A seek can put pos_ near the 64-bit limit; the write then moves nothing, which WriteBuffer
    // reports as EWriteError.
    if (__builtin_add_overflow(pos_, count, &end)) return 0;
    if (end > Size()) {
        try {
            // Growing comes before the copy and before pos_ changes, so a failed allocation leaves
            // the contents and the position as they were.
            data_.resize(static_cast<size_t>(end));  // a gap before pos_ reads as zeros
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        } catch (const std::length_error&) {
            throw EOutOfMemory();
        }
    }
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    const int64_t target = SeekTarget(pos_, Size(), offset, origin);
    if (target < 0) return -1;  // position stays where it was
    pos_ = target;
    return pos_;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) size = 0;
    try {
        data_.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    } catch (const std::length_error&) {
        throw EOutOfMemory();
    }
    // Shrinking pulls the position back to the new end; growing leaves it alone.
    if (pos_ > size) pos_ = size;
}

std::vector<uint8_t> TMemoryStream::Release() {
    std::vector<uint8_t> out = std::move(data_);
    // A moved-from vector is only promised to be valid, not empty, so it is cleared to make the
    // stream reusable from position 0.
    data_.clear();
    pos_ = 0;
    return out;
}

// ---- TReadOnlyMemoryStream ----

int64_t TReadOnlyMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || pos_ >= size_) return 0;
    const int64_t n = std::min(count, size_ - pos_);
    std::memcpy(buffer, data_ + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

const uint8_t* TReadOnlyMemoryStream::Memory(int64_t count) {
    return count >= 0 && pos_ <= size_ && count <= size_ - pos_ ? data_ + pos_ : nullptr;
}

PixelBlock TReadOnlyMemoryStream::Lend(int64_t count, PixelBlock::Source copies) {
    // Without an owner nothing could keep the bytes alive for the block, so the answer is an empty
    // block and the position stays.
    const uint8_t* at = owner_ ? Memory(count) : nullptr;
    if (at == nullptr || count <= 0) return {};
    // Borrow may raise EOutOfMemory, so the position advances only after it has succeeded.
    PixelBlock block = PixelBlock::Borrow(owner_, at, count, copies);
    pos_ += count;
    return block;
}

int64_t TReadOnlyMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    const int64_t target = SeekTarget(pos_, size_, offset, origin);
    if (target < 0) return -1;
    pos_ = target;
    return pos_;
}

// ---- TFileStream ----

namespace {
Failure InputTooLargeFailure(std::string fullPath, int64_t size) {
    Failure f(FailureKind::InputTooLarge);
    f.file = std::move(fullPath);
    f.number = size;
    f.limit = budget::kMaxInputBytes;
    return f;
}
}  // namespace

std::string FullPathName(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    // The error_code form reports failure without throwing, and the path is then returned as
    // given. The normalising is purely textual: "/a/b/../c" becomes "/a/c" without a look at the
    // disk.
    std::filesystem::path full = std::filesystem::absolute(sys::PathOf(path), ec);
    if (ec) return path;
    return sys::Utf8Of(full.lexically_normal());
}

TFileStream::TFileStream(const std::string& fileName, FileMode mode) : fileName_(fileName) {
    sys::OpenFor how = sys::OpenFor::Read;
    switch (mode) {
        case FileMode::OpenRead: how = sys::OpenFor::Read; break;
        case FileMode::Create: how = sys::OpenFor::Create; break;
        case FileMode::CreateNew: how = sys::OpenFor::CreateNew; break;
    }
    fd_ = sys::Open(fileName, how);
    if (fd_ < 0) {
        // Saved at once, because building the full path and the failure may change errno.
        const int error = errno;
        if (mode == FileMode::OpenRead) throw EFOpenError(FileFailure(FailureKind::CannotOpen, FullPathName(fileName), error));
        throw EFCreateError(FileFailure(FailureKind::CannotCreate, FullPathName(fileName), error));
    }
    if (mode == FileMode::OpenRead) {
        // Only a regular file of at most the input budget is read: a folder, a device or a pipe
        // could block or never end. The open descriptor is what is looked at, so nothing can be
        // put in the file's place between the test and the read.
        int64_t size = 0;
        bool regular = false;
        const int statError = sys::Describe(fd_, size, regular);
        Failure refusal;
        if (statError != 0) {
            refusal = FileFailure(FailureKind::CannotOpen, FullPathName(fileName), statError);
        } else if (!regular) {
            refusal = FileFailure(FailureKind::NotRegularFile, FullPathName(fileName), 0);
        } else if (size > budget::kMaxInputBytes) {
            // A file of exactly the budget still passes.
            refusal = InputTooLargeFailure(FullPathName(fileName), size);
        }
        // Text is the kind of a Failure that no branch above has set, so it stands for no refusal.
        // The descriptor is closed here because a destructor does not run for an object whose
        // constructor throws.
        if (refusal.kind != FailureKind::Text) {
            (void)sys::Close(fd_);
            fd_ = -1;
            throw EFOpenError(refusal);
        }
        // Others may read but should not write while we read; advisory only, so a refusal
        // (or a file system without locks) does not stop the read.
        sys::SettleReadOpen(fd_);
    }
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) (void)sys::Close(fd_);
}

namespace {

// Moves count bytes through sys::Read or sys::Write in pieces, going on after interruptions;
// returns how many moved before the end of the file or an error.
template <class Buffer, class Call>
int64_t TransferAll(Buffer* data, int64_t count, Call call) {
    int64_t done = 0;
    while (done < count) {
        // One call is asked for at most INT_MAX bytes, so a transfer of 5 GiB takes at least
        // three.
        const size_t chunk = static_cast<size_t>(std::min<int64_t>(count - done, INT_MAX));
        const int64_t n = call(data + done, chunk);
        if (n < 0) {
            // An interrupted call moved nothing, so the same piece is tried again. Any other error
            // ends the loop, and the caller sees it only as a short count.
            if (errno == EINTR) continue;
            break;
        }
        // Zero is the end of the file for a read; stopping on it also keeps a write that makes no
        // progress from looping forever.
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (fd_ < 0 || count <= 0) return 0;
    return TransferAll(static_cast<uint8_t*>(buffer), count,
                       [this](uint8_t* p, size_t n) { return sys::Read(fd_, p, n); });
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (fd_ < 0 || count <= 0) return 0;
    return TransferAll(static_cast<const uint8_t*>(buffer), count,
                       [this](const uint8_t* p, size_t n) { return sys::Write(fd_, p, n); });
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
    if (fd_ < 0) return -1;
    int whence = SEEK_SET;
    switch (origin) {
        case SeekOrigin::Beginning: whence = SEEK_SET; break;
        case SeekOrigin::Current: whence = SEEK_CUR; break;
        case SeekOrigin::End: whence = SEEK_END; break;
    }
    return sys::Seek(fd_, offset, whence);
}

int64_t TFileStream::Size() {
    if (fd_ < 0) return 0;
    int64_t size = 0;
    bool regular = false;
    // Asking the descriptor leaves the position untouched; the seeking version is only the
    // fallback.
    if (sys::Describe(fd_, size, regular) != 0) return TStream::Size();
    return size;
}

void TFileStream::Flush() {
    if (fd_ < 0) return;
    // POSIX fsync gives EINVAL for a descriptor that cannot be synchronised, such as a pipe, so
    // that is not counted as a failed write.
    if (const int error = sys::Sync(fd_); error != 0 && error != EINVAL) throw EWriteError();
}

void TFileStream::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Forgotten before the close, so that neither the destructor nor a second Close can close a
    // number that may since belong to another file, even when this one throws.
    fd_ = -1;
    if (const int error = sys::Close(fd); error != 0) {
        errno = error;
        throw EWriteError();
    }
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName) {
    TFileStream file(fileName, FileMode::OpenRead);
    const int64_t size = file.Size();
    std::vector<uint8_t> data(static_cast<size_t>(size > 0 ? size : 0));
    // A file that shrank since its size was taken gives a short read, and so EReadError.
    file.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    // A file that grew while it was read is read to its end, within the input budget.
    uint8_t chunk[65536];
    for (;;) {
        const int64_t n = file.Read(chunk, sizeof chunk);
        if (n <= 0) break;
        const int64_t total = static_cast<int64_t>(data.size()) + n;
        // Tested before the piece is added, so data never grows beyond the budget. If 100 bytes
        // were there at first and 30 were appended, one pass brings total to 130 and the next read
        // ends the loop.
        if (total > budget::kMaxInputBytes) throw EFOpenError(InputTooLargeFailure(FullPathName(fileName), total));
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

}  // namespace qv
