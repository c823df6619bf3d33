#include "cli/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace qv {

std::vector<uint8_t> ReadWholeFile(const std::string& fileName) {
    TFileStream file(fileName, FileMode::OpenRead);
    const int64_t size = file.Size();
    std::vector<uint8_t> data(static_cast<size_t>(size > 0 ? size : 0));
    file.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    // A file that grew while it was read, or a special file whose size reads as 0, is read to
    // its end.
    uint8_t chunk[65536];
    for (;;) {
        const int64_t n = file.Read(chunk, sizeof chunk);
        if (n <= 0) break;
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

namespace {

[[noreturn]] void FailCreate(const std::string& fileName, int error) {
    throw EFCreateError(FileCreateErrorText(FullPathName(fileName), std::strerror(error)));
}

// Opens a new file with a name of its own beside the target; returns its descriptor.
int CreateTemporary(const std::string& fileName, std::string& temporary) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        temporary = fileName + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) FailCreate(fileName, errno);
    }
    FailCreate(fileName, EEXIST);
}

}  // namespace

void WriteFileReplacing(const std::string& fileName, const std::vector<uint8_t>& data) {
    std::string temporary;
    const int fd = CreateTemporary(fileName, temporary);
    int error = 0;
    size_t done = 0;
    while (error == 0 && done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno != EINTR) error = errno;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), fileName.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        FailCreate(fileName, error);
    }
}

}  // namespace qv
