// Replacing a file as a whole: the new bytes go to a temporary file beside the file they
// replace and are renamed over it only when every byte is on disk, so a reader sees the old
// file or the new one, never a part of either. A set of files is written the same way: every
// file of the set to its temporary first, and renamed only when all are written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace qv {

// A replace that failed: a CannotCreate failure of the full path of the name given, with the
// system's reason (errno) as Error(). A write to a full disk or past the file-size limit
// (ENOSPC, EFBIG) is one of these too, naming the file.
class EFileReplaceError : public EFCreateError {
public:
    EFileReplaceError(const std::string& fileName, int error);
    int Error() const { return Data().error; }
};

// A file that the user may not write, refused because the replace was not forced: a
// ReadOnlyFile failure of its full path.
class EReadOnlyFile : public Exception {
public:
    explicit EReadOnlyFile(const std::string& fileName);
};

// How a replace treats what is at the name already.
struct ReplaceOptions {
    // Replace a file the user may not write. Without it such a file (no write permission for
    // the process's user, or no write bit at all, which root would otherwise ignore) is
    // refused with EReadOnlyFile before anything is written.
    bool force = false;
    // Follow a symbolic link at the name to the file it points to (the link stays a link).
    // When false the link itself is replaced by the new file and its target is never touched.
    bool followLinks = true;
};

// One replace in progress. The temporary file ".<name>.<pid>.<random>.tmp" is made beside the
// file it replaces; <name> is cut (at a UTF-8 character boundary) so that the temporary's name
// fits the folder's name limit whatever the name's length. It gets the old file's permission
// bits and, where the process may set them, its owner and group (a new file gets the process's
// defaults). Until Commit succeeds, the destructor removes the temporary and the old file stays
// byte for byte as it was; SIGINT, SIGTERM and SIGHUP remove every live temporary before the
// process ends as the signal asks, and SIGXFSZ is ignored so that a write past the file-size
// limit fails (EFBIG) instead of ending the process. Temporaries of the same pattern left
// beside the file by a process that is gone are removed when the replace starts.
class TAtomicFile {
public:
    // Raises EReadOnlyFile (see ReplaceOptions), or EFileReplaceError when the name is a folder
    // or the temporary cannot be made.
    explicit TAtomicFile(const std::string& fileName, ReplaceOptions options = {});
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // The temporary file, written from its start. A write that fails raises EFileReplaceError
    // naming the file with the system's reason.
    TStream& Stream();
    // The file that Commit replaces: the name, with every symbolic link resolved when links
    // are followed.
    const std::string& FinalPath() const { return finalPath_; }
    const std::string& TemporaryPath() const { return temporary_; }

    // Flushes the temporary file to the disk and closes it; raises EFileReplaceError on
    // failure. Commit does this first when it has not been done.
    void Finish();
    // Renames the finished temporary over the final file and flushes the folder (best
    // effort). Raises EFileReplaceError on failure.
    void Commit();

private:
    [[noreturn]] void Fail(int error) const;

    std::string fileName_;
    std::string finalPath_;
    std::string temporary_;
    std::unique_ptr<TFileStream> stream_;
    int slot_ = -1;  // the temporary's place in the list the signal handler removes
    bool finished_ = false;
    bool committed_ = false;
};

// Replaces the file with the bytes (see TAtomicFile). Any failure, a short write included,
// raises EFileReplaceError with the system's reason.
void WriteFileAtomically(const std::string& fileName, const std::vector<uint8_t>& data, ReplaceOptions options = {});
// The same with the bytes written by write into the file's stream as they are made, so that a
// large output is never held in memory whole. A failed write raises EFileReplaceError too;
// other exceptions of write pass on (the old file stays as it was).
void WriteFileAtomically(const std::string& fileName, const std::function<void(TStream&)>& write,
                         ReplaceOptions options = {});

// A lock of a folder for as long as it lives: flock on the folder's own descriptor, so that no
// lock file is left in the folder (a killed process's lock ends with it). An exclusive lock
// (a writer of a set) waits for every other lock of the folder; a shared one (a reader of a
// set) waits only for an exclusive one. Taking the exclusive one completes a set whose writer
// was killed between its renames (see WriteFileSetAtomically); a reader changes nothing in the
// folder and reads such a set's new files through Current, so either holder sees a whole set.
// A journal line that names anything but a file of its set (a name with a separator or "..",
// a link, a name that is not the writer's temporary of that file) is never followed: it is
// left alone and reported in Ignored.
enum class FolderLockMode { Exclusive, Shared };
class TFolderLock {
public:
    // Raises EFileReplaceError naming the folder when it cannot be opened or locked.
    explicit TFolderLock(const std::string& folder, FolderLockMode mode = FolderLockMode::Exclusive);
    ~TFolderLock();
    // The folder's exclusive lock when no one else holds a lock of it, without waiting: nothing
    // while another holder has it (a process that still runs, since a killed one's lock ends
    // with it). Raises as the constructor does when the folder cannot be opened.
    static std::unique_ptr<TFolderLock> TryExclusive(const std::string& folder);
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    const std::string& Folder() const { return folder_; }
    // Renames the locked folder; the lock (exclusive) stays with it: 0 or errno.
    int MoveFolder(const std::string& to);
    // Ends the lock and removes the folder when nothing else is in it, in the order the system
    // needs (sys::UnlockAndRemoveFolder): 0 or the folder's errno. The lock is ended either way.
    int EndAndRemoveFolder();
    // The name to read the file of the folder from: a reader's lock gives the temporary that
    // holds the new bytes of a set a killed writer did not finish renaming; otherwise the name.
    std::string Current(const std::string& fileName) const;
    // The journal lines that were not taken (JournalLineIgnored: the journal and the line).
    const std::vector<Failure>& Ignored() const { return ignored_; }

private:
    TFolderLock(int fd, std::string folder) : fd_(fd), folder_(std::move(folder)) {}

    int fd_ = -1;
    std::string folder_;
    std::vector<Failure> ignored_;
    std::vector<std::pair<std::string, std::string>> pending_;  // file, temporary (full names)
};

// One file of a set: its name and what writes its bytes.
struct FileOfSet {
    std::string fileName;
    std::function<void(TStream&)> write;
};

// Writes a set of files of the locked folder as a whole: every file to its temporary, each
// flushed to the disk, and only when all are written are they renamed over the old ones, so a
// failure while writing (a full disk, the size limit, a refused file) leaves every old file as
// it was and no temporary. Holding the folder's lock across the check of what is there and
// this write keeps two writers of one folder from mixing their sets. The files are in the
// locked folder. Before the renames a journal ".quorvane-set.<pid>.journal" in the folder lists
// them; a writer killed between two renames leaves it, and the next lock of the folder
// finishes the renames, so the folder goes from the old set to the new one for every reader
// that locks it.
void WriteFileSetAtomically(const TFolderLock& lock, const std::vector<FileOfSet>& files,
                            ReplaceOptions options = {});

}  // namespace qv
