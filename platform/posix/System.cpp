#include "platform/System.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Volumes.h"

namespace qv::sys {

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::path(utf8); }
std::string Utf8Of(const std::filesystem::path& path) { return path.string(); }

std::string NarrowName(const std::string& utf8) { return utf8; }

bool IsSeparator(char c) { return c == '/'; }

int Open(const std::string& fileName, OpenFor mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
        // Without blocking, so that a FIFO without a writer opens at once (and is refused).
        case OpenFor::Read: flags |= O_RDONLY | O_NONBLOCK; break;
        case OpenFor::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case OpenFor::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    int fd = -1;
    // open() applies the umask to 0666, which gives a new file its usual permissions.
    do {
        fd = ::open(fileName.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int64_t Read(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }
int64_t Write(int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); }

int64_t Seek(int fd, int64_t offset, int whence) {
    const off_t result = ::lseek(fd, static_cast<off_t>(offset), whence);
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

int Close(int fd) {
    // On Linux the descriptor is gone even when close reports EINTR, so it is never retried.
    return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

int Sync(int fd) { return ::fsync(fd) != 0 ? errno : 0; }

int Describe(int fd, int64_t& size, bool& regular) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    size = static_cast<int64_t>(st.st_size);
    regular = S_ISREG(st.st_mode);
    return 0;
}

void SettleReadOpen(int fd) {
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    (void)::flock(fd, LOCK_SH | LOCK_NB);
}

int Inspect(const std::string& name, NameState& state) {
    state = {};
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    state.exists = true;
    state.link = S_ISLNK(st.st_mode);
    state.folder = S_ISDIR(st.st_mode);
    return 0;
}

bool IsReadOnly(const std::string& fileName) {
    if (::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) != 0)
        return errno == EACCES || errno == EPERM || errno == EROFS;
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

bool IsRegularFile(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& name) { return ::access(name.c_str(), F_OK) == 0; }

int ReadLink(const std::string& path, std::string& target, bool& link) {
    link = false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    link = true;
    target.assign(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return errno;
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return 0;
        }
        target.resize(target.size() * 2);  // the link grew since lstat
    }
}

int TakeOverAttributes(int fd, const std::string& oldName) {
    struct stat old {};
    struct stat now {};
    if (::stat(oldName.c_str(), &old) != 0 || ::fstat(fd, &now) != 0) return errno;
    // The owner first: a change of owner may clear the set-id bits that fchmod then sets.
    // Only root (or a member giving the file its group) may do it; elsewhere the new file
    // is the process's, as any file it makes.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM) return errno;
        if (now.st_gid != old.st_gid) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    const mode_t wanted = old.st_mode & 07777;
    if ((::fstat(fd, &now) != 0 || (now.st_mode & 07777) != wanted) && ::fchmod(fd, wanted) != 0) return errno;
    return 0;
}

size_t NameLimit(const std::string& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

int Replace(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) != 0 ? errno : 0; }

int Remove(const std::string& fileName) { return ::unlink(fileName.c_str()) != 0 ? errno : 0; }

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

int MakeFolder(const std::string& folder) { return ::mkdir(folder.c_str(), 0700) != 0 ? errno : 0; }

int MakeUniqueFolder(std::string& pattern) { return ::mkdtemp(pattern.data()) == nullptr ? errno : 0; }

int RemoveFolder(const std::string& folder) { return ::rmdir(folder.c_str()) != 0 ? errno : 0; }

bool RegularFileTime(const std::string& name, int64_t& seconds) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    seconds = static_cast<int64_t>(st.st_mtime);
    return true;
}

namespace {
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
    return "/";
}
}  // namespace

std::string UserStateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    return state != nullptr && state[0] == '/' ? std::string(state) : HomeFolder() + "/.local/state";
}

// flock on the folder's own descriptor, so that no lock file is left in the folder.
int OpenFolderLock(const std::string& folder) { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int Lock(int fd, LockKind kind) {
    const int operation = kind == LockKind::Shared ? LOCK_SH : kind == LockKind::Exclusive ? LOCK_EX : LOCK_EX | LOCK_NB;
    while (::flock(fd, operation) != 0) {
        if (errno == EINTR) continue;
        return errno;
    }
    return 0;
}

// flock's lock is of the folder itself, which keeps it under any name.
int MoveLockedFolder(int&, const std::string& from, const std::string& to) { return Replace(from, to); }

int UnlockAndRemoveFolder(int fd, const std::string& folder) {
    const int error = RemoveFolder(folder);
    (void)Close(fd);
    return error;
}

void* ZeroedPages(size_t size) {
    // Anonymous private pages come from the kernel zero-filled.
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

bool FreeZeroedPages(void* block, size_t size) { return ::munmap(block, size) == 0; }

std::string ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

void* OpenModule(const std::string& fileName, std::string& error) {
    // Its symbols stay its own (RTLD_LOCAL); all of them are bound now, so that a module that
    // misses a library fails here and not in the middle of a picture.
    void* module = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = ::dlerror();
        error = reason != nullptr ? reason : "the module cannot be opened";
    }
    return module;
}

void* ModuleSymbol(void* module, const char* name) { return ::dlsym(module, name); }

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string CommandLineText() { return {}; }

void PrepareStandardStreams() {}

void WriteStandardOutput(std::string_view text) {
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
    (void)std::fflush(stdout);
}

std::string SystemLanguage() { return {}; }

#ifdef __EMSCRIPTEN__
// In the browser: the folder of the virtual file system that the bundled fonts and the
// person's own are put into (project/FaceApi.h).
std::vector<std::string> FontFolders() { return {"/fonts"}; }
#else
// fontconfig finds the fonts here.
std::vector<std::string> FontFolders() { return {}; }
#endif

int64_t ProcessId() { return ::getpid(); }

bool ProcessGone(int64_t pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// Done at every replace: a child process may have put a signal back to its default.
void InstallEndHandler(void (*handler)(int)) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        if (signal == SIGXFSZ) {
            action.sa_handler = SIG_IGN;
        } else {
            action.sa_handler = handler;
            action.sa_flags = SA_RESETHAND;
        }
        (void)::sigaction(signal, &action, nullptr);
    }
}

namespace {

// The first character of the file, '1' or '0' for a sysfs flag; 0 when it cannot be read.
char FlagFile(const std::string& name) {
    std::ifstream in(name);
    char c = 0;
    return in.get(c) ? c : 0;
}

// Whether the disk of the block device (a partition's own disk too) is removable, from sysfs.
bool DeviceRemovable(const std::string& device) {
    if (device.rfind("/dev/", 0) != 0) return false;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(device, ec);
    if (ec) return false;
    const std::filesystem::path block = std::filesystem::path("/sys/class/block") / real.filename();
    if (FlagFile((block / "removable").string()) == '1') return true;
    // A partition's folder lies inside its disk's folder, which holds the flag.
    const std::filesystem::path disk = std::filesystem::canonical(block, ec).parent_path();
    return !ec && FlagFile((disk / "removable").string()) == '1';
}

}  // namespace

std::vector<MountedVolume> MountedVolumes() {
    std::ifstream in("/proc/self/mounts");
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<MountedVolume> volumes = ParseMountTable(text.str());
    for (MountedVolume& v : volumes) v.removable = DeviceRemovable(v.device);
    return volumes;
}

int VolumeSpace(const std::string& folder, uint64_t& freeBytes, uint64_t& totalBytes) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) return errno;
    freeBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
    return 0;
}

int OpenHandleCount() {
    int n = 0;
    std::error_code ec;
    for (auto e = std::filesystem::directory_iterator("/proc/self/fd", ec); !ec && e != std::filesystem::directory_iterator();
         e.increment(ec))
        ++n;
    return n;
}

void RemoveInHandler(const char* fileName) { (void)::unlink(fileName); }

}  // namespace qv::sys
