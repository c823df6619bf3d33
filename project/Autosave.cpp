/*
 * Gives an editor a locked folder of its own under the autosave root, keeps its unsaved work
 * there, and claims the work of editors that no longer hold their lock. Write only leaves a
 * project in a one-place slot; the worker thread takes it from there, turns it into bytes and
 * replaces the file. Two mutexes divide the state: mutex_ guards the slot, the generation and the
 * flags, fileMutex_ the file on disk. Remove and Adopt raise the generation before they touch the
 * file, which is how the worker learns that the project in its hands is out of date.
 */
#include "project/Autosave.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace qv::project {

namespace {

// The name a new editor's folder has until it is locked, so that no other editor looks into
// it before: folders whose names start with "." are never offered or removed.
constexpr char kNewFolderPattern[] = "/.new-XXXXXX";
constexpr char kFolderPrefix[] = "editor-";

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
    return "/";
}

// Makes the folder and the ones above it that are missing, each readable only by the user.
void MakeFolders(const std::string& path) {
    // The search starts behind the first character, so the leading slash is not taken for an empty
    // step: "/a/b" makes "/a", then "/a/b". The last step is the whole path, as substr takes npos
    // for its end.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string step = path.substr(0, slash);
        if (::mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) throw EFileReplaceError(step, errno);
        if (slash == std::string::npos) return;
    }
}

// Flushes the folder's own entries, so that a rename or removal in it outlasts a power loss. This
// is best effort: a folder that cannot be opened or flushed is no error.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

Failure FailureOf(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Exception*>(&error)) return e->Data();
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return Failure(FailureKind::OutOfMemory);
    return TextFailure(error.what());
}

}  // namespace

std::string AutosaveFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string base = state != nullptr && state[0] == '/' ? std::string(state) : HomeFolder() + "/.local/state";
    return base + "/quorvane/autosave";
}

std::vector<LeftAutosave> ClaimLeftAutosaves(const std::string& root) {
    std::vector<LeftAutosave> left;
    DIR* dir = ::opendir(root.c_str());
    if (dir == nullptr) return left;
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') folders.push_back(root + "/" + entry->d_name);
    }
    ::closedir(dir);
    // The names were gathered first because this loop removes folders, which would disturb a
    // listing still being read.
    for (const std::string& folder : folders) {
        struct stat st {};
        // lstat does not follow a symbolic link, so a link to a folder elsewhere is passed over,
        // neither locked nor removed.
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        std::unique_ptr<TFolderLock> lock;
        try {
            lock = TFolderLock::TryExclusive(folder);
        } catch (const EFileReplaceError&) {
            continue;
        }
        if (!lock) continue;  // its editor runs
        const std::string file = folder + "/" + kAutosaveFileName;
        struct stat fileStat {};
        if (::lstat(file.c_str(), &fileStat) != 0 || !S_ISREG(fileStat.st_mode)) {
            (void)::rmdir(folder.c_str());  // stays when anything is in it (a damaged autosave)
            continue;
        }
        left.push_back({folder, file, static_cast<int64_t>(fileStat.st_mtime), std::move(lock)});
    }
    // Equal times are ordered by folder name, so the result does not depend on the order in which
    // readdir returned the folders.
    std::sort(left.begin(), left.end(), [](const LeftAutosave& a, const LeftAutosave& b) {
        return a.modifiedSeconds != b.modifiedSeconds ? a.modifiedSeconds > b.modifiedSeconds : a.folder < b.folder;
    });
    return left;
}

void DiscardLeftAutosave(LeftAutosave& left) {
    (void)::unlink(left.file.c_str());
    (void)::rmdir(left.folder.c_str());
    // The lock goes last: released earlier, it would let another starting editor claim the
    // autosave while it is being deleted.
    left.lock.reset();
}

std::string SetAsideLeftAutosave(LeftAutosave& left) {
    const std::string aside = left.folder + "/" + kDamagedAutosaveFileName;
    if (::rename(left.file.c_str(), aside.c_str()) != 0) throw EFileReplaceError(aside, errno);
    left.lock.reset();
    return aside;
}

AutosaveWriter::AutosaveWriter(const std::string& root, Written written) : written_(std::move(written)) {
    MakeFolders(root);
    std::string fresh = root + kNewFolderPattern;
    if (::mkdtemp(fresh.data()) == nullptr) throw EFileReplaceError(fresh, errno);
    try {
        lock_ = std::make_unique<TFolderLock>(fresh);
    } catch (...) {
        (void)::rmdir(fresh.c_str());
        throw;
    }
    // Locked: now it may be seen (the lock stays with the folder when it is renamed).
    folder_ = root + "/" + kFolderPrefix + fresh.substr(fresh.size() - 6);
    if (::rename(fresh.c_str(), folder_.c_str()) != 0) {
        // errno is saved first, since releasing the lock and removing the folder can change it
        // before the exception is made.
        const int error = errno;
        lock_.reset();
        (void)::rmdir(fresh.c_str());
        throw EFileReplaceError(folder_, error);
    }
    file_ = folder_ + "/" + kAutosaveFileName;
    // The thread starts last because Run uses the folder's file name and the synchronisation
    // members, which must be complete by then.
    worker_ = std::thread([this] { Run(); });
}

AutosaveWriter::~AutosaveWriter() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    worker_.join();
    (void)::rmdir(folder_.c_str());  // only when nothing is left in it
}

void AutosaveWriter::Write(Project project) {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        pending_ = std::move(project);
    }
    wake_.notify_all();
}

void AutosaveWriter::Remove() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        // A worker that has not yet compared generations will now drop its project. One that
        // already has holds fileMutex_, so the unlink below waits for its file and then removes
        // it.
        ++generation_;
        pending_.reset();
    }
    const std::lock_guard<std::mutex> file(fileMutex_);
    if (::unlink(file_.c_str()) == 0) SyncFolder(folder_);
}

void AutosaveWriter::Adopt(LeftAutosave& left) {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        ++generation_;
        pending_.reset();
    }
    {
        const std::lock_guard<std::mutex> file(fileMutex_);
        // When this throws, the left autosave keeps its file and its lock, so the caller still has
        // the claim.
        if (::rename(left.file.c_str(), file_.c_str()) != 0) throw EFileReplaceError(file_, errno);
        SyncFolder(folder_);
    }
    (void)::rmdir(left.folder.c_str());
    left.lock.reset();
}

void AutosaveWriter::Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    idle_.wait(hold, [this] { return !pending_ && !busy_; });
}

void AutosaveWriter::Run() {
    for (;;) {
        std::unique_lock<std::mutex> hold(mutex_);
        wake_.wait(hold, [this] { return stop_ || pending_.has_value(); });
        if (stop_) return;
        Project project = std::move(*pending_);
        pending_.reset();
        const uint64_t generation = generation_;
        busy_ = true;
        hold.unlock();

        std::optional<Failure> failure;
        bool wrote = false;
        try {
            const std::vector<uint8_t> bytes = WriteProject(project);
            // The lock order is fileMutex_, then mutex_. Remove and Adopt let go of mutex_ before
            // they take fileMutex_, so the two sides cannot wait for each other.
            const std::lock_guard<std::mutex> file(fileMutex_);
            bool current = false;
            {
                const std::lock_guard<std::mutex> check(mutex_);
                current = generation == generation_;
            }
            if (current) {
                WriteFileAtomically(file_, bytes, ReplaceOptions{.force = true, .followLinks = false});
                wrote = true;
            }
        } catch (const std::exception& error) {
            failure = FailureOf(error);
        }
        // Called with neither mutex held, so the callback may call Write or Remove. A project
        // dropped as out of date reports nothing. busy_ is still set, so Wait returns only after
        // the callback has ended.
        if ((wrote || failure) && written_) written_(failure);

        hold.lock();
        busy_ = false;
        if (!pending_) idle_.notify_all();
    }
}

}  // namespace qv::project
