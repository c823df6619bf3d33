// Streams of our toolkit stand-in: a byte stream with a position, a memory stream and a file
// stream. ReadBuffer/WriteBuffer raise EReadError/EWriteError when fewer bytes move than asked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PixelBlock.h"

namespace qv {

enum class SeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    // Moves up to count bytes; returns how many moved (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Returns the new position. Seeking past the end is allowed (a later read then fails).
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(int64_t pos) { Seek(pos, SeekOrigin::Beginning); }
    virtual int64_t Size();
    // Bytes that can still be read from the current position (0 when past the end).
    int64_t Remaining();

    // Exactly count bytes or EReadError (FailureKind::ReadError).
    void ReadBuffer(void* buffer, int64_t count);
    // Exactly count bytes or EWriteError (FailureKind::WriteError).
    void WriteBuffer(const void* buffer, int64_t count);
    // Moves the position forward by count bytes (relative skip).
    void Skip(int64_t count) { Seek(count, SeekOrigin::Current); }
    // Where the next count bytes lie, for a stream that holds its bytes in memory, so that they
    // are used there instead of copied; nullptr for any other stream or when fewer remain. The
    // position stays.
    virtual const uint8_t* Memory(int64_t) { return nullptr; }
    // The next count bytes as a block lent by a stream whose bytes a shared owner keeps (no
    // copy; Writable() on it copies from `copies`), the position moved past them; an empty block
    // from any other stream or when fewer remain, the position unmoved.
    virtual PixelBlock Lend(int64_t, PixelBlock::Source) { return {}; }
};

class TMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    const uint8_t* Memory(int64_t count) override;

    void Clear() { data_.clear(); pos_ = 0; }
    void SetSize(int64_t size);
    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t>& Data() { return data_; }
    // Takes the bytes out, leaving the stream empty.
    std::vector<uint8_t> Release();

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

// Wraps a fixed byte range for reading (no copy). Writes are refused (return 0). With an owner
// that keeps the bytes alive, the stream lends them as pixel blocks (Lend).
class TReadOnlyMemoryStream : public TStream {
public:
    TReadOnlyMemoryStream(const void* data, int64_t size, std::shared_ptr<const void> owner = nullptr)
        : data_(static_cast<const uint8_t*>(data)), size_(size), owner_(std::move(owner)) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return size_; }
    const uint8_t* Memory(int64_t count) override;
    PixelBlock Lend(int64_t count, PixelBlock::Source copies) override;

private:
    const uint8_t* data_;
    int64_t size_;
    std::shared_ptr<const void> owner_;
    int64_t pos_ = 0;
};

enum class FileMode {
    OpenRead,  // existing file, read only; others may read but not write (advisory on POSIX)
    Create,    // new file or an existing one emptied, read/write
    CreateNew, // new file only; fails when the name exists
};

class TFileStream : public TStream {
public:
    // Raises EFOpenError (OpenRead) or EFCreateError (Create, CreateNew) naming the full path
    // and the system's reason.
    TFileStream(const std::string& fileName, FileMode mode);
    // Takes over a descriptor opened elsewhere; the stream closes it.
    TFileStream(int handle, const std::string& fileName) : fd_(handle), fileName_(fileName) {}
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override;
    // Flushes to the disk (fsync); raises EWriteError on failure.
    void Flush();
    // Closes now; raises EWriteError when the close reports a failure. Safe to call twice.
    void Close();
    const std::string& FileName() const { return fileName_; }
    int Handle() const { return fd_; }

private:
    int fd_ = -1;
    std::string fileName_;
};

// Absolute form of a path (for messages); the path itself when it cannot be made absolute.
std::string FullPathName(const std::string& path);

// The whole file; the toolkit's open or read error when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName);

}  // namespace qv
