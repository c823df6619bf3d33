#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/Budgets.h"
#include "platform/Exceptions.h"

namespace qv {

// ---- TStream ----

int64_t TStream::Size() {
    const int64_t pos = Seek(0, SeekOrigin::Current);
    const int64_t size = Seek(0, SeekOrigin::End);
    Seek(pos, SeekOrigin::Beginning);
    return size;
}

int64_t TStream::Remaining() {
    const int64_t pos = Position();
    const int64_t size = Size();
    if (pos < 0 || pos >= size) return 0;
    return size - pos;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count == 0) return;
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

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    int64_t end = 0;
    if (__builtin_add_overflow(pos_, count, &end)) return 0;
    if (end > Size()) {
        try {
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
    if (pos_ > size) pos_ = size;
}

std::vector<uint8_t> TMemoryStream::Release() {
    std::vector<uint8_t> out = std::move(data_);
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
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return full.lexically_normal().string();
}

TFileStream::TFileStream(const std::string& fileName, FileMode mode) : fileName_(fileName) {
    int flags = O_CLOEXEC;
    switch (mode) {
        // Without blocking, so that a FIFO without a writer opens at once and is refused below.
        case FileMode::OpenRead: flags |= O_RDONLY | O_NONBLOCK; break;
        case FileMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case FileMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    do {
        fd_ = ::open(fileName.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        const int error = errno;
        if (mode == FileMode::OpenRead) throw EFOpenError(FileFailure(FailureKind::CannotOpen, FullPathName(fileName), error));
        throw EFCreateError(FileFailure(FailureKind::CannotCreate, FullPathName(fileName), error));
    }
    if (mode == FileMode::OpenRead) {
        // Only a regular file of at most the input budget is read: a folder, a device or a pipe
        // could block or never end. The open descriptor is what is looked at, so nothing can be
        // put in the file's place between the test and the read.
        struct stat st {};
        const int statError = fstat(fd_, &st) == 0 ? 0 : errno;
        Failure refusal;
        if (statError != 0) {
            refusal = FileFailure(FailureKind::CannotOpen, FullPathName(fileName), statError);
        } else if (!S_ISREG(st.st_mode)) {
            refusal = FileFailure(FailureKind::NotRegularFile, FullPathName(fileName), 0);
        } else if (st.st_size > budget::kMaxInputBytes) {
            refusal = InputTooLargeFailure(FullPathName(fileName), st.st_size);
        }
        if (refusal.kind != FailureKind::Text) {
            ::close(fd_);
            fd_ = -1;
            throw EFOpenError(refusal);
        }
        (void)fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        // Others may read but should not write while we read; advisory only, so a refusal
        // (or a file system without locks) does not stop the read.
        (void)flock(fd_, LOCK_SH | LOCK_NB);
    }
}

TFileStream::~TFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// Moves count bytes through read(2) or write(2) in pieces, going on after interruptions;
// returns how many moved before the end of the file or an error.
template <class Buffer, class Call>
int64_t TransferAll(Buffer* data, int64_t count, Call call) {
    int64_t done = 0;
    while (done < count) {
        const size_t chunk = static_cast<size_t>(std::min<int64_t>(count - done, INT_MAX));
        const ssize_t n = call(data + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (fd_ < 0 || count <= 0) return 0;
    return TransferAll(static_cast<uint8_t*>(buffer), count,
                       [this](uint8_t* p, size_t n) { return ::read(fd_, p, n); });
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (fd_ < 0 || count <= 0) return 0;
    return TransferAll(static_cast<const uint8_t*>(buffer), count,
                       [this](const uint8_t* p, size_t n) { return ::write(fd_, p, n); });
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
    if (fd_ < 0) return -1;
    int whence = SEEK_SET;
    switch (origin) {
        case SeekOrigin::Beginning: whence = SEEK_SET; break;
        case SeekOrigin::Current: whence = SEEK_CUR; break;
        case SeekOrigin::End: whence = SEEK_END; break;
    }
    const off_t result = lseek(fd_, static_cast<off_t>(offset), whence);
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

int64_t TFileStream::Size() {
    if (fd_ < 0) return 0;
    struct stat st {};
    if (fstat(fd_, &st) != 0) return TStream::Size();
    return static_cast<int64_t>(st.st_size);
}

void TFileStream::Flush() {
    if (fd_ < 0) return;
    if (fsync(fd_) != 0 && errno != EINVAL) throw EWriteError();
}

void TFileStream::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    // On Linux the descriptor is gone even when close reports EINTR, so it is never retried.
    if (::close(fd) != 0 && errno != EINTR) throw EWriteError();
}

std::vector<uint8_t> ReadWholeFile(const std::string& fileName) {
    TFileStream file(fileName, FileMode::OpenRead);
    const int64_t size = file.Size();
    std::vector<uint8_t> data(static_cast<size_t>(size > 0 ? size : 0));
    file.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    // A file that grew while it was read is read to its end, within the input budget.
    uint8_t chunk[65536];
    for (;;) {
        const int64_t n = file.Read(chunk, sizeof chunk);
        if (n <= 0) break;
        const int64_t total = static_cast<int64_t>(data.size()) + n;
        if (total > budget::kMaxInputBytes) throw EFOpenError(InputTooLargeFailure(FullPathName(fileName), total));
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

}  // namespace qv
