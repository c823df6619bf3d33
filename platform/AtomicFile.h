// Replacing a file as a whole: the new bytes go to a temporary file beside the file they
// replace and are renamed over it only when every byte is on disk, so a reader sees the old
// file or the new one, never a part of either.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace qv {

// A replace that failed: a CannotCreate failure of the full path of the name given, with the
// system's reason (errno) as Error().
class EFileReplaceError : public EFCreateError {
public:
    EFileReplaceError(const std::string& fileName, int error);
    int Error() const { return Data().error; }
};

// One replace in progress. The name is followed through symbolic links to the file they end
// at (a link whose target is missing names the file to create), so a link stays a link and
// the file it points to is replaced. The temporary file ".<name>.<random>.tmp" is made beside
// that file with the old file's permission bits (a new file gets the process's defaults).
// Until Commit succeeds, the destructor removes the temporary file and the old file stays
// byte for byte as it was.
class TAtomicFile {
public:
    // Raises EFileReplaceError when the name is a folder or the temporary cannot be made.
    explicit TAtomicFile(const std::string& fileName);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // The temporary file, written from its start. A short write raises EWriteError
    // (FailureKind::WriteError) as for every stream.
    TStream& Stream() { return *stream_; }
    // The file that Commit replaces: the name with every symbolic link resolved.
    const std::string& FinalPath() const { return finalPath_; }
    const std::string& TemporaryPath() const { return temporary_; }

    // Flushes the temporary file to the disk, renames it over the final file and flushes the
    // folder (best effort). Raises EFileReplaceError on failure.
    void Commit();

private:
    [[noreturn]] void Fail(int error) const;

    std::string fileName_;
    std::string finalPath_;
    std::string temporary_;
    std::unique_ptr<TFileStream> stream_;
    bool committed_ = false;
};

// Replaces the file with the bytes (see TAtomicFile). Any failure, a short write included,
// raises EFileReplaceError with the system's reason.
void WriteFileAtomically(const std::string& fileName, const std::vector<uint8_t>& data);
// The same with the bytes written by write into the file's stream as they are made, so that a
// large output is never held in memory whole. A short write raises EFileReplaceError too;
// other exceptions of write pass on (the old file stays as it was).
void WriteFileAtomically(const std::string& fileName, const std::function<void(TStream&)>& write);

}  // namespace qv
