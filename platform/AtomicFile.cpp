#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/System.h"

namespace qv {

namespace {

// The last separator of the path, or npos.
size_t LastSeparator(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (sys::IsSeparator(path[i - 1])) return i - 1;
    return std::string::npos;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = LastSeparator(path);
    if (slash == std::string::npos) return ".";
    // The root of the file system, or of a drive ("C:\"), keeps its separator.
    if (slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const size_t slash = LastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The symbolic links a name may pass through before the system gives up on it.
constexpr int kMaxLinkHops = 40;

// Follows the symbolic links that the name ends in, one at a time, to the name of the file
// they end at; a relative link counts from the folder that holds it. A name that does not
// exist ends the chain (it is the file to create). Returns 0 or the system's error.
int ResolveLinks(std::string& path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::string target;
        bool link = false;
        if (const int error = sys::ReadLink(path, target, link); error != 0) return error == ENOENT ? 0 : error;
        if (!link) return 0;
        if (target.empty()) return ENOENT;
        path = target.front() == '/' ? target : DirectoryOf(path) + "/" + target;
    }
    return ELOOP;
}

// ---- the temporary's name ----

// What the temporary's name adds to the prefix: ".", ".<pid>", ".<8 hex digits>", ".tmp",
// with room for the longest pid, so that the prefix of a name is the same in every process.
constexpr size_t kTemporaryExtra = 1 + 1 + 10 + 1 + 8 + 4;
constexpr size_t kHexDigits = 8;

// The longest name the folder takes (255 on most file systems).
size_t NameLimit(const std::string& folder) { return sys::NameLimit(folder); }

// The part of the file's name that its temporaries carry: the whole name, or its first bytes
// up to a character boundary so that the temporary's name stays within the folder's limit.
std::string TemporaryPrefix(const std::string& name, size_t nameLimit) {
    const size_t room = nameLimit > kTemporaryExtra ? nameLimit - kTemporaryExtra : 1;
    if (name.size() <= room) return name;
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // inside a character
    return name.substr(0, cut);
}

// The pid of a temporary's name ".<prefix>.<pid>.<8 hex digits>.tmp", or 0 when the name has
// another form.
int64_t TemporaryOwner(const std::string& entry, const std::string& prefix) {
    const std::string lead = "." + prefix + ".";
    if (entry.compare(0, lead.size(), lead) != 0) return 0;
    size_t at = lead.size();
    int64_t pid = 0;
    const size_t digits = at;
    while (at < entry.size() && entry[at] >= '0' && entry[at] <= '9' && at - digits < 10)
        pid = pid * 10 + (entry[at++] - '0');
    if (at == digits || at >= entry.size() || entry[at++] != '.') return 0;
    for (size_t i = 0; i < kHexDigits; ++i, ++at)
        if (at >= entry.size() || std::strchr("0123456789abcdef", entry[at]) == nullptr || entry[at] == '\0') return 0;
    if (entry.compare(at, std::string::npos, ".tmp") != 0) return 0;
    return pid > 0 && pid <= INT32_MAX ? pid : 0;
}

// Removes the temporaries of the file's pattern in the folder whose process is gone (killed
// while it wrote). A temporary of a live process, this one included, stays.
void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
    for (const std::string& entry : sys::ListFolder(folder)) {
        const int64_t pid = TemporaryOwner(entry, prefix);
        if (pid == 0 || pid == sys::ProcessId() || !sys::ProcessGone(pid)) continue;
        const std::string path = folder + "/" + entry;
        if (sys::IsRegularFile(path)) (void)sys::Remove(path);
    }
}

std::string TemporaryName(const std::string& folder, const std::string& prefix) {
    static thread_local std::mt19937 random{std::random_device{}()};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%08x.tmp", static_cast<long>(sys::ProcessId()),
                  static_cast<unsigned>(random()));
    return folder + "/." + prefix + suffix;
}

// ---- the temporaries a signal removes ----

// A fixed list that the signal handler reads without locks or allocation: a slot is claimed
// (kFilling), its path copied in, then published (kLive); the handler unlinks every live path.
constexpr int kSlots = 32;
constexpr size_t kSlotPath = 4096;
enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };
std::atomic<int> gSlotState[kSlots];
char gSlotPath[kSlots][kSlotPath];

extern "C" void RemoveTemporariesAndEnd(int signal) {
    const int saved = errno;
    for (int i = 0; i < kSlots; ++i)
        if (gSlotState[i].load() == kLive) sys::RemoveInHandler(gSlotPath[i]);
    errno = saved;
    // The handler was installed with SA_RESETHAND: the signal raised again ends the process
    // as it would have without the handler, once the handler returns.
    (void)::raise(signal);
}

// Puts the path in the list; -1 when it is full or the path too long (the temporary is then
// only removed by the destructor or the next run).
int RegisterTemporary(const std::string& path) {
    if (path.size() >= kSlotPath) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!gSlotState[i].compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(gSlotPath[i], path.c_str(), path.size() + 1);
        gSlotState[i].store(kLive);
        return i;
    }
    return -1;
}

void Unregister(int& slot) {
    if (slot >= 0) gSlotState[slot].store(kFree);
    slot = -1;
}

// ---- writing ----

// The temporary's stream: a write that fails raises EFileReplaceError naming the file that
// is replaced, with the system's reason, as every other failure of the replace does.
class TReplaceStream : public TFileStream {
public:
    TReplaceStream(int fd, const std::string& temporary, const std::string& fileName)
        : TFileStream(fd, temporary), fileName_(fileName) {}
    int64_t Write(const void* buffer, int64_t count) override {
        errno = 0;
        const int64_t written = TFileStream::Write(buffer, count);
        if (written != count && count > 0) throw EFileReplaceError(fileName_, errno != 0 ? errno : EIO);
        return written;
    }

private:
    std::string fileName_;
};

// Makes a finished rename durable; a folder that cannot be flushed is left as is, since the
// new file is complete either way.
void SyncDirectory(const std::string& folder) { sys::SyncFolder(folder); }

}  // namespace

EFileReplaceError::EFileReplaceError(const std::string& fileName, int error)
    : EFCreateError(FileFailure(FailureKind::CannotCreate, FullPathName(fileName), error)) {}

EReadOnlyFile::EReadOnlyFile(const std::string& fileName)
    : Exception([&] {
          Failure f(FailureKind::ReadOnlyFile);
          f.file = FullPathName(fileName);
          return f;
      }()) {}

TAtomicFile::TAtomicFile(const std::string& fileName, ReplaceOptions options)
    : fileName_(fileName), finalPath_(fileName) {
    // SIGINT, SIGTERM and SIGHUP remove the live temporaries; SIGXFSZ is ignored so that a
    // write past the file-size limit fails with EFBIG.
    sys::InstallEndHandler(RemoveTemporariesAndEnd);
    if (options.followLinks)
        if (const int error = ResolveLinks(finalPath_); error != 0) Fail(error);
    sys::NameState old;
    if (const int error = sys::Inspect(finalPath_, old); error != 0) Fail(error);
    const bool link = old.exists && old.link;  // replaced itself, never followed
    if (old.exists && old.folder) Fail(EISDIR);
    if (old.exists && !link && !options.force && sys::IsReadOnly(finalPath_)) throw EReadOnlyFile(fileName);
    const bool exists = old.exists && !link;

    const std::string folder = DirectoryOf(finalPath_);
    const std::string prefix = TemporaryPrefix(BaseNameOf(finalPath_), NameLimit(folder));
    RemoveLeftovers(folder, prefix);

    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary_ = TemporaryName(folder, prefix);
        fd = sys::Open(temporary_, sys::OpenFor::CreateNew);
        if (fd < 0 && errno != EINTR && (errno != EEXIST || attempt >= 16)) Fail(errno);
    }
    slot_ = RegisterTemporary(temporary_);
    const int error = exists ? sys::TakeOverAttributes(fd, finalPath_) : 0;
    try {
        stream_ = std::make_unique<TReplaceStream>(fd, temporary_, fileName_);
    } catch (...) {
        (void)sys::Close(fd);
        (void)sys::Remove(temporary_);
        Unregister(slot_);
        throw;
    }
    if (error != 0) {
        stream_.reset();
        (void)sys::Remove(temporary_);
        Unregister(slot_);
        Fail(error);
    }
}

TAtomicFile::~TAtomicFile() {
    if (committed_) return;
    stream_.reset();
    (void)sys::Remove(temporary_);
    Unregister(slot_);
}

TStream& TAtomicFile::Stream() { return *stream_; }

void TAtomicFile::Fail(int error) const { throw EFileReplaceError(fileName_, error); }

void TAtomicFile::Finish() {
    if (finished_) return;
    if (const int error = sys::Sync(stream_->Handle()); error != 0 && error != EINVAL) Fail(error);
    try {
        stream_->Close();
    } catch (const EWriteError&) {
        Fail(errno != 0 ? errno : EIO);
    }
    finished_ = true;
}

void TAtomicFile::Commit() {
    Finish();
    if (const int error = sys::Replace(temporary_, finalPath_); error != 0) Fail(error);
    committed_ = true;
    Unregister(slot_);
    SyncDirectory(DirectoryOf(finalPath_));
}

void WriteFileAtomically(const std::string& fileName, const std::vector<uint8_t>& data, ReplaceOptions options) {
    TAtomicFile file(fileName, options);
    file.Stream().WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    file.Commit();
}

void WriteFileAtomically(const std::string& fileName, const std::function<void(TStream&)>& write,
                         ReplaceOptions options) {
    TAtomicFile file(fileName, options);
    write(file.Stream());
    file.Commit();
}

namespace {

constexpr char kJournalPrefix[] = ".quorvane-set.";
constexpr char kJournalSuffix[] = ".journal";

bool IsJournal(const std::string& entry) {
    const size_t prefix = sizeof kJournalPrefix - 1, suffix = sizeof kJournalSuffix - 1;
    return entry.size() > prefix + suffix && entry.compare(0, prefix, kJournalPrefix) == 0 &&
           entry.compare(entry.size() - suffix, suffix, kJournalSuffix) == 0;
}

// The pid of a journal's name ".quorvane-set.<pid>.journal", or 0 for another name.
int64_t JournalOwner(const std::string& entry) {
    if (!IsJournal(entry)) return 0;
    const size_t prefix = sizeof kJournalPrefix - 1, suffix = sizeof kJournalSuffix - 1;
    const std::string digits = entry.substr(prefix, entry.size() - prefix - suffix);
    if (digits.empty() || digits.size() > 10) return 0;
    int64_t pid = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 && pid <= INT32_MAX ? pid : 0;
}

// A plain name of a file in the folder: not empty, no separator, not "." or "..", no control
// character.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || sys::IsSeparator(c) || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// Reads the journals that writers killed between their renames left in the folder (called
// with the folder locked, when no writer of a set is at work in it, so every journal found is
// a dead writer's). A journal line "<temporary>/<file>" is taken only when both are plain
// names of the folder and the temporary is a regular file named as the writer of the journal
// names the temporaries of that file (its prefix and pid); any other line is ignored and
// reported, and nothing it names is touched. With finish, every temporary taken is renamed
// over its file and the journals and the journals' own unfinished temporaries are removed;
// without (a reader's lock), nothing changes and the temporaries taken are returned, by the
// full name of the file whose new bytes they hold.
void ReadJournals(const std::string& folder, bool finish, std::vector<Failure>& ignored,
                  std::vector<std::pair<std::string, std::string>>& pending) {
    std::vector<std::string> journals;
    std::vector<std::string> unfinished;  // journals' own temporaries: a kill while one was written
    const std::string temporaryEnd = ".tmp";
    for (const std::string& name : sys::ListFolder(folder)) {
        if (IsJournal(name)) journals.push_back(name);
        else if (name.compare(0, sizeof kJournalPrefix - 1, kJournalPrefix) == 0 && name.size() > temporaryEnd.size() &&
                 name.compare(name.size() - temporaryEnd.size(), temporaryEnd.size(), temporaryEnd) == 0)
            unfinished.push_back(name);
    }
    if (finish)
        for (const std::string& name : unfinished)
            if (sys::IsRegularFile(folder + "/" + name)) (void)sys::Remove(folder + "/" + name);
    const size_t nameLimit = NameLimit(folder);
    for (const std::string& journal : journals) {
        const std::string path = folder + "/" + journal;
        const int64_t owner = JournalOwner(journal);
        const auto ignore = [&](const std::string& line) {
            Failure f(FailureKind::JournalLineIgnored);
            f.file = FullPathName(path);
            f.value = line;
            ignored.push_back(std::move(f));
        };
        if (owner == 0 || !sys::IsRegularFile(path)) {
            ignore(journal);
            continue;
        }
        std::string text;
        const int fd = sys::Open(path, sys::OpenFor::Read);
        if (fd >= 0) {
            char buffer[4096];
            int64_t n = 0;
            while (text.size() < (size_t{1} << 16) && (n = sys::Read(fd, buffer, sizeof buffer)) > 0)
                text.append(buffer, static_cast<size_t>(n));
            (void)sys::Close(fd);
        }
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = text.substr(start, end - start);
            const size_t slash = line.find('/');
            const std::string temporaryName = slash == std::string::npos ? std::string() : line.substr(0, slash);
            const std::string fileName = slash == std::string::npos ? std::string() : line.substr(slash + 1);
            const std::string temporary = folder + "/" + temporaryName;
            if (!IsPlainName(temporaryName) || !IsPlainName(fileName) ||
                TemporaryOwner(temporaryName, TemporaryPrefix(fileName, nameLimit)) != owner) {
                ignore(line);
                continue;
            }
            if (!sys::Exists(temporary)) continue;  // renamed before the kill
            if (!sys::IsRegularFile(temporary)) {
                ignore(line);
                continue;
            }
            if (finish) (void)sys::Replace(temporary, folder + "/" + fileName);
            else pending.emplace_back(FullPathName(folder + "/" + fileName), FullPathName(temporary));
        }
        if (start < text.size()) ignore(text.substr(start, 200));  // a line without its end
        if (finish) (void)sys::Remove(path);
    }
    if (finish && !journals.empty()) SyncDirectory(folder);
}

}  // namespace

TFolderLock::TFolderLock(const std::string& folder, FolderLockMode mode) : folder_(folder) {
    fd_ = sys::OpenFolderLock(folder);
    if (fd_ < 0) throw EFileReplaceError(folder, errno);
    const auto lock = [&](sys::LockKind kind) {
        if (const int error = sys::Lock(fd_, kind); error != 0) {
            (void)sys::Close(fd_);
            throw EFileReplaceError(folder, error);
        }
    };
    // A writer finishes a set that a killed writer left half renamed; a reader changes
    // nothing and reads such a set's new files from their temporaries (Current).
    const bool writer = mode == FolderLockMode::Exclusive;
    lock(writer ? sys::LockKind::Exclusive : sys::LockKind::Shared);
    ReadJournals(folder, writer, ignored_, pending_);
}

std::string TFolderLock::Current(const std::string& fileName) const {
    if (pending_.empty()) return fileName;
    const std::string full = FullPathName(fileName);
    for (const auto& [file, temporary] : pending_)
        if (file == full) return temporary;
    return fileName;
}

std::unique_ptr<TFolderLock> TFolderLock::TryExclusive(const std::string& folder) {
    const int fd = sys::OpenFolderLock(folder);
    if (fd < 0) throw EFileReplaceError(folder, errno);
    if (const int error = sys::Lock(fd, sys::LockKind::TryExclusive); error != 0) {
        (void)sys::Close(fd);
        if (error == EWOULDBLOCK) return nullptr;
        throw EFileReplaceError(folder, error);
    }
    std::unique_ptr<TFolderLock> lock(new TFolderLock(fd, folder));
    ReadJournals(folder, true, lock->ignored_, lock->pending_);
    return lock;
}

TFolderLock::~TFolderLock() {
    if (fd_ >= 0) (void)sys::Close(fd_);
}

int TFolderLock::MoveFolder(const std::string& to) {
    const int error = sys::MoveLockedFolder(fd_, folder_, to);
    if (error == 0) folder_ = to;
    return error;
}

int TFolderLock::EndAndRemoveFolder() {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 ? sys::UnlockAndRemoveFolder(fd, folder_) : sys::RemoveFolder(folder_);
}

void WriteFileSetAtomically(const TFolderLock& lock, const std::vector<FileOfSet>& files, ReplaceOptions options) {
    std::vector<std::unique_ptr<TAtomicFile>> written;
    written.reserve(files.size());
    for (const FileOfSet& f : files) {
        written.push_back(std::make_unique<TAtomicFile>(f.fileName, options));
        f.write(written.back()->Stream());
        written.back()->Finish();
    }
    // Every byte of the set is on the disk: a rename takes no space of its own. The journal
    // goes first (whole or not at all), so that a kill between two renames can be finished.
    std::string journal;
    for (const auto& file : written)
        journal += BaseNameOf(file->TemporaryPath()) + "/" + BaseNameOf(file->FinalPath()) + "\n";
    const std::string journalName = lock.Folder() + "/" + kJournalPrefix + std::to_string(sys::ProcessId()) + kJournalSuffix;
    WriteFileAtomically(journalName, std::vector<uint8_t>(journal.begin(), journal.end()), ReplaceOptions{true, false});
    for (const auto& file : written) file->Commit();
    (void)sys::Remove(journalName);
}

}  // namespace qv
