#include "platform/System.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/CodePageSwitch.h"

namespace qv::sys {

namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// The errno value nearest to a Win32 error.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME: return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        default: return EIO;
    }
}

int LastErrno() { return ErrnoOf(::GetLastError()); }

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::path(Wide(utf8)); }
std::string Utf8Of(const std::filesystem::path& path) { return Narrow(path.wstring()); }

std::string NarrowName(const std::string& utf8) {
    // The ANSI form of a wide name: empty when a character has none there.
    const auto ansi = [](const std::wstring& wide) -> std::string {
        if (wide.empty()) return {};
        BOOL lost = FALSE;
        const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                            nullptr, 0, nullptr, &lost);
        if (n <= 0 || lost) return {};
        std::string out(static_cast<size_t>(n), '\0');
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                              nullptr, nullptr);
        return out;
    };
    const std::wstring wide = Wide(utf8);
    if (std::string direct = ansi(wide); !direct.empty() || utf8.empty()) return direct;
    const DWORD n = ::GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (n > 0) {
        std::wstring shortName(n, L'\0');
        const DWORD written = ::GetShortPathNameW(wide.c_str(), shortName.data(), n);
        shortName.resize(written);
        if (std::string viaShort = ansi(shortName); !viaShort.empty()) return viaShort;
    }
    return utf8;  // the name cannot reach such a library
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

int Open(const std::string& fileName, OpenFor mode) {
    int flags = _O_BINARY | _O_NOINHERIT;
    switch (mode) {
        case OpenFor::Read: flags |= _O_RDONLY; break;
        case OpenFor::Create: flags |= _O_RDWR | _O_CREAT | _O_TRUNC; break;
        case OpenFor::CreateNew: flags |= _O_RDWR | _O_CREAT | _O_EXCL; break;
    }
    const int fd = ::_wopen(Wide(fileName).c_str(), flags, _S_IREAD | _S_IWRITE);
    if (fd >= 0 || mode != OpenFor::Read || errno != EACCES) return fd;
    // A folder opens only as a handle of its own, so that Describe tells it is no file.
    const DWORD attributes = ::GetFileAttributesW(Wide(fileName).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return fd;
    const HANDLE folder = ::CreateFileW(Wide(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return -1;
    const int folderFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(folder), _O_RDONLY);
    if (folderFd < 0) ::CloseHandle(folder);
    return folderFd;
}

int64_t Read(int fd, void* buffer, size_t count) {
    return ::_read(fd, buffer, static_cast<unsigned>(count > 0x40000000u ? 0x40000000u : count));
}

int64_t Write(int fd, const void* buffer, size_t count) {
    return ::_write(fd, buffer, static_cast<unsigned>(count > 0x40000000u ? 0x40000000u : count));
}

int64_t Seek(int fd, int64_t offset, int whence) { return ::_lseeki64(fd, offset, whence); }

int Close(int fd) { return ::_close(fd) != 0 ? errno : 0; }

int Sync(int fd) {
    if (::FlushFileBuffers(HandleOf(fd))) return 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION ? EINVAL : ErrnoOf(error);
}

int Describe(int fd, int64_t& size, bool& regular) {
    const HANDLE file = HandleOf(fd);
    if (file == INVALID_HANDLE_VALUE) return EBADF;
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)) {
        size = 0;
        regular = false;  // a console, a pipe or a device
        return 0;
    }
    size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    regular = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    return 0;
}

// _wopen shares the file for reading and writing; nothing more to settle.
void SettleReadOpen(int) {}

int Inspect(const std::string& name, NameState& state) {
    state = {};
    const DWORD attributes = ::GetFileAttributesW(Wide(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const int error = LastErrno();
        return error == ENOENT ? 0 : error;
    }
    state.exists = true;
    state.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return 0;
}

bool IsReadOnly(const std::string& fileName) {
    const DWORD attributes = ::GetFileAttributesW(Wide(fileName).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool IsRegularFile(const std::string& name) {
    const DWORD attributes = ::GetFileAttributesW(Wide(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool Exists(const std::string& name) { return ::GetFileAttributesW(Wide(name).c_str()) != INVALID_FILE_ATTRIBUTES; }

int ReadLink(const std::string& path, std::string&, bool& link) {
    link = false;
    return Exists(path) ? 0 : ENOENT;
}

// A replaced file is a new file of the process; Windows has no permission bits to give it.
int TakeOverAttributes(int, const std::string&) { return 0; }

size_t NameLimit(const std::string&) { return 255; }

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileW(Wide(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = Narrow(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

int Replace(const std::string& from, const std::string& to) {
    const std::wstring source = Wide(from), target = Wide(to);
    // A file that another program (a reader, a virus scanner, the indexer) holds open without
    // sharing its deletion cannot be replaced for that moment: tried again for up to a second.
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        const DWORD error = ::GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt >= 100) {
            ::SetLastError(error);
            return LastErrno();
        }
        ::Sleep(10);
    }
}

int Remove(const std::string& fileName) { return ::DeleteFileW(Wide(fileName).c_str()) ? 0 : LastErrno(); }

// MOVEFILE_WRITE_THROUGH has flushed the rename already.
void SyncFolder(const std::string&) {}

namespace {
// The volume and index of the file, or false.
bool FileIdOf(const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE file = ::CreateFileW(Wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    return ok;
}
}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first {};
    BY_HANDLE_FILE_INFORMATION second {};
    return FileIdOf(a, first) && FileIdOf(b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// Windows has no permission bits: the folder is the user's by where it is made.
int MakeFolder(const std::string& folder) { return ::CreateDirectoryW(Wide(folder).c_str(), nullptr) ? 0 : LastErrno(); }

int MakeUniqueFolder(std::string& pattern) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937 random{std::random_device{}()};
    if (pattern.size() < 6 || pattern.compare(pattern.size() - 6, 6, "XXXXXX") != 0) return EINVAL;
    const std::string stem = pattern.substr(0, pattern.size() - 6);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        const int error = MakeFolder(name);
        if (error == 0) pattern = name;
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

int RemoveFolder(const std::string& folder) { return ::RemoveDirectoryW(Wide(folder).c_str()) ? 0 : LastErrno(); }

bool RegularFileTime(const std::string& name, int64_t& seconds) {
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!::GetFileAttributesExW(Wide(name).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return false;
    // 100-nanosecond steps since 1601.
    const uint64_t ticks = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    seconds = static_cast<int64_t>(ticks / 10000000u) - 11644473600;
    return true;
}

std::string UserStateFolder() {
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    return local != nullptr && *local != L'\0' ? Narrow(local) : std::string(".");
}

// A folder cannot be locked on Windows: the lock is of a hidden file in it, which goes when
// the last holder closes it. A holder that is closing it makes the name refuse a moment.
int OpenFolderLock(const std::string& folder) {
    const std::wstring name = Wide(folder + "\\.quorvane-lock");
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        file = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_ACCESS_DENIED) break;
        if (file == INVALID_HANDLE_VALUE) ::Sleep(10);
    }
    if (file == INVALID_HANDLE_VALUE) {
        errno = LastErrno();
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (fd < 0) {
        ::CloseHandle(file);
        errno = EMFILE;
    }
    return fd;
}

int Lock(int fd, LockKind kind) {
    const HANDLE file = HandleOf(fd);
    OVERLAPPED whole {};
    // A lock held is given up first: LockFileEx does not change a lock's kind.
    (void)::UnlockFileEx(file, 0, 1, 0, &whole);
    DWORD flags = 0;
    if (kind != LockKind::Shared) flags |= LOCKFILE_EXCLUSIVE_LOCK;
    if (kind == LockKind::TryExclusive) flags |= LOCKFILE_FAIL_IMMEDIATELY;
    whole = {};
    if (::LockFileEx(file, flags, 0, 1, 0, &whole)) return 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : ErrnoOf(error);
}

int MoveLockedFolder(int& fd, const std::string& from, const std::string& to) {
    if (const int error = Replace(from, to); error != 0) return error;
    // The lock's file moved with the folder; its handle keeps the old name for the delete on
    // close. A second handle under the new name is opened before the first is closed, so the
    // file never goes, and takes the lock (after anyone who took it in between: the folder
    // cannot be removed while the file is in it).
    const int moved = OpenFolderLock(to);
    if (moved < 0) return errno;
    (void)Close(fd);
    fd = moved;
    return Lock(fd, LockKind::Exclusive);
}

int UnlockAndRemoveFolder(int fd, const std::string& folder) {
    // The lock's file is opened to be deleted on its close: closed, it leaves the folder (unless
    // another holder has it open too).
    (void)Close(fd);
    return RemoveFolder(folder);
}

void* ZeroedPages(size_t size) {
    // Committed pages of VirtualAlloc come zero-filled.
    return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

bool FreeZeroedPages(void* block, size_t) { return ::VirtualFree(block, 0, MEM_RELEASE) != 0; }

std::string ProgramFolder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(name.size() * 2);
    }
    const size_t slash = name.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::string() : Narrow(name.substr(0, slash));
}

void* OpenModule(const std::string& fileName, std::string& error) {
    HMODULE module = ::LoadLibraryW(Wide(fileName).c_str());
    if (module == nullptr) error = "LoadLibrary failed with error " + std::to_string(::GetLastError());
    return reinterpret_cast<void*>(module);
}

void* ModuleSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

std::vector<std::string> Arguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return args;
    for (int i = 1; i < count; ++i) args.push_back(Narrow(wide[i]));
    ::LocalFree(wide);
    return args;
}

namespace {

// The console's output code page while the program runs, and the one it had before.
constinit CodePageSwitch outputCodePage(
    [] { return static_cast<unsigned>(::GetConsoleOutputCP()); },
    [](unsigned page) { return ::SetConsoleOutputCP(page) != 0; });

// At exit (main returned, or exit): what is still buffered goes out in UTF-8 first.
void RestoreCodePageAtExit() {
    (void)std::fflush(nullptr);
    outputCodePage.Restore();
}

// abort, and so an exception that nothing caught: the code page is put back and the abort
// goes on.
void RestoreCodePageOnAbort(int) { outputCodePage.Restore(); }

// Ctrl+C, Ctrl+Break, the console window closed, the user logging off: the code page is put
// back, and the next handler (the system's: the process ends) is called.
BOOL WINAPI RestoreCodePageOnConsoleEnd(DWORD) {
    outputCodePage.Restore();
    return FALSE;
}

}  // namespace

std::string CommandLineText() { return Narrow(::GetCommandLineW()); }

void PrepareStandardStreams() {
    (void)::_setmode(1, _O_BINARY);
    (void)::_setmode(2, _O_BINARY);
    // A console shows the UTF-8 bytes as characters; a pipe or a file gets them unchanged. The
    // console is the person's: it gets its code page back however the program ends.
    if (!outputCodePage.SwitchTo(CP_UTF8)) return;
    // The C library writes a stream without a buffer to the console a byte at a time, and the
    // console then reads each byte of a UTF-8 character alone (as U+FFFD): a stream that is the
    // console gets a buffer, so that whole texts reach it. std::cerr still flushes after each
    // output, std::cout before std::cerr writes and at exit.
    for (FILE* stream : {stdout, stderr})
        if (::GetFileType(HandleOf(::_fileno(stream))) == FILE_TYPE_CHAR)
            (void)std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
    (void)std::atexit(RestoreCodePageAtExit);
    (void)std::signal(SIGABRT, RestoreCodePageOnAbort);
    (void)::SetConsoleCtrlHandler(RestoreCodePageOnConsoleEnd, TRUE);
}

void WriteStandardOutput(std::string_view text) {
    // A window program's standard output is no handle unless its caller redirected it. The
    // C library's stdout of such a program stays without a file even when reopened onto the
    // console, so the console gets the text from WriteFile.
    if (::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            std::string lines;
            for (const char c : text) {
                if (c == '\n') lines += '\r';
                lines += c;
            }
            DWORD written = 0;
            (void)::WriteFile(console, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
            (void)::CloseHandle(console);
            return;
        }
    }
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
    (void)std::fflush(stdout);
}

std::string SystemLanguage() {
    switch (PRIMARYLANGID(::GetUserDefaultUILanguage())) {
        case LANG_JAPANESE: return "ja_JP";
        case LANG_ENGLISH: return "en_US";
        default: return "C";
    }
}

std::vector<std::string> FontFolders() {
    std::vector<std::string> folders;
    for (const auto& [variable, below] : {std::pair{L"WINDIR", L"\\Fonts"}, std::pair{L"LOCALAPPDATA", L"\\Microsoft\\Windows\\Fonts"}}) {
        if (const wchar_t* base = ::_wgetenv(variable); base != nullptr && *base != L'\0')
            folders.push_back(Narrow(std::wstring(base) + below));
    }
    return folders;
}

std::vector<MountedVolume> MountedVolumes() {
    std::vector<MountedVolume> volumes;
    const DWORD drives = ::GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        if ((drives & (1u << letter)) == 0) continue;
        const std::wstring root = {static_cast<wchar_t>(L'A' + letter), L':', L'\\'};
        const UINT type = ::GetDriveTypeW(root.c_str());
        if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) continue;
        MountedVolume v;
        v.root = Narrow(root);
        v.removable = type == DRIVE_REMOVABLE;
        wchar_t system[MAX_PATH + 1] = {};
        // An empty card reader has no medium: it has no file system to name and is left out.
        if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1)) continue;
        v.type = Narrow(system);
        volumes.push_back(std::move(v));
    }
    return volumes;
}

int VolumeSpace(const std::string& folder, uint64_t& freeBytes, uint64_t& totalBytes) {
    ULARGE_INTEGER available{}, total{};
    if (!::GetDiskFreeSpaceExW(Wide(folder).c_str(), &available, &total, nullptr)) return LastErrno();
    freeBytes = available.QuadPart;
    totalBytes = total.QuadPart;
    return 0;
}

int64_t ProcessId() { return static_cast<int64_t>(::GetCurrentProcessId()); }

bool ProcessGone(int64_t pid) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

void InstallEndHandler(void (*)(int)) {}

int OpenHandleCount() {
    DWORD count = 0;
    return ::GetProcessHandleCount(::GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
}

void RemoveInHandler(const char* fileName) { (void)::DeleteFileW(Wide(fileName).c_str()); }

}  // namespace qv::sys
