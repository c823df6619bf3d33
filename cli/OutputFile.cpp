#include "cli/OutputFile.h"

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

}  // namespace qv
