#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace qv {

namespace {

// The symbolic links a name may pass through before the system gives up on it.
constexpr int kMaxLinkHops = 40;

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows the symbolic links that the name ends in, one at a time, to the name of the file
// they end at; a relative link counts from the folder that holds it. A name that does not
// exist ends the chain (it is the file to create). Returns 0 or the system's error.
int ResolveLinks(std::string& path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) return 0;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
            if (n < 0) return errno;
            if (static_cast<size_t>(n) < target.size()) {
                target.resize(static_cast<size_t>(n));
                break;
            }
            target.resize(target.size() * 2);  // the link grew since lstat
        }
        if (target.empty()) return ENOENT;
        path = target.front() == '/' ? target : DirectoryOf(path) + "/" + target;
    }
    return ELOOP;
}

// ".<name>.<8 random hex digits>.tmp" in the folder of the file.
std::string TemporaryNameBeside(const std::string& path) {
    static thread_local std::mt19937 random{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + suffix;
}

// Makes a finished rename durable; a folder that cannot be opened or flushed is left as is,
// since the new file is complete either way.
void SyncDirectory(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

EFileReplaceError::EFileReplaceError(const std::string& fileName, int error)
    : EFCreateError(FileFailure(FailureKind::CannotCreate, FullPathName(fileName), error)) {}

TAtomicFile::TAtomicFile(const std::string& fileName) : fileName_(fileName), finalPath_(fileName) {
    if (const int error = ResolveLinks(finalPath_); error != 0) Fail(error);
    struct stat old {};
    const bool exists = ::stat(finalPath_.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) Fail(EISDIR);

    // open() applies the umask to 0666, which gives a new file its usual permissions.
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary_ = TemporaryNameBeside(finalPath_);
        fd = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EINTR && (errno != EEXIST || attempt >= 16)) Fail(errno);
    }
    int error = 0;
    if (exists) {
        const mode_t wanted = old.st_mode & 07777;
        struct stat now {};
        if (::fstat(fd, &now) != 0 || (now.st_mode & 07777) != wanted)
            if (::fchmod(fd, wanted) != 0) error = errno;
    }
    try {
        stream_ = std::make_unique<TFileStream>(fd, temporary_);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary_.c_str());
        throw;
    }
    if (error != 0) {
        stream_.reset();
        ::unlink(temporary_.c_str());
        Fail(error);
    }
}

TAtomicFile::~TAtomicFile() {
    if (committed_) return;
    stream_.reset();
    ::unlink(temporary_.c_str());
}

void TAtomicFile::Fail(int error) const { throw EFileReplaceError(fileName_, error); }

void TAtomicFile::Commit() {
    if (::fsync(stream_->Handle()) != 0 && errno != EINVAL) Fail(errno);
    try {
        stream_->Close();
    } catch (const EWriteError&) {
        Fail(EIO);
    }
    if (::rename(temporary_.c_str(), finalPath_.c_str()) != 0) Fail(errno);
    committed_ = true;
    SyncDirectory(DirectoryOf(finalPath_));
}

void WriteFileAtomically(const std::string& fileName, const std::vector<uint8_t>& data) {
    TAtomicFile file(fileName);
    const auto size = static_cast<int64_t>(data.size());
    errno = 0;
    if (file.Stream().Write(data.data(), size) != size)
        throw EFileReplaceError(fileName, errno != 0 ? errno : EIO);
    file.Commit();
}

void WriteFileAtomically(const std::string& fileName, const std::function<void(TStream&)>& write) {
    TAtomicFile file(fileName);
    errno = 0;
    try {
        write(file.Stream());
    } catch (const EWriteError&) {
        throw EFileReplaceError(fileName, errno != 0 ? errno : EIO);
    }
    file.Commit();
}

}  // namespace qv
