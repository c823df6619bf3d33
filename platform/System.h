// The calls of the operating system that the platform layer makes, one interface with a POSIX
// side (platform/posix/System.cpp) and a Win32 side (platform/win32/System.cpp). Names are
// UTF-8 everywhere; the Win32 side passes them to the system as UTF-16. A failure is the
// system's reason as an errno value (Win32 errors are told as the nearest errno).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv::sys {

// A path object of a UTF-8 name, and the UTF-8 name of a path object.
std::filesystem::path PathOf(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

// The name as a C library that takes char names opens it (FreeType's fopen): the UTF-8 name on
// POSIX; on Windows the name in the ANSI code page, or its short (8.3) form where the code page
// cannot spell it.
std::string NarrowName(const std::string& utf8);

// True for a character that ends a folder's name in a path: '/', and on Windows '\' too.
bool IsSeparator(char c);

// ---- descriptors ----

enum class OpenFor {
    Read,       // an existing file, read only, without waiting for a FIFO's writer
    Create,     // a new file or an existing one emptied, read and write
    CreateNew,  // a new file only, read and write; EEXIST when the name exists
};
// A descriptor of the file, opened in binary mode and not inherited by child processes, or
// -1 with errno set.
int Open(const std::string& fileName, OpenFor mode);
// Read/write as read(2) and write(2): bytes moved, 0 at the end, -1 with errno.
int64_t Read(int fd, void* buffer, size_t count);
int64_t Write(int fd, const void* buffer, size_t count);
// The new position, or -1. whence is SEEK_SET, SEEK_CUR or SEEK_END.
int64_t Seek(int fd, int64_t offset, int whence);
// 0 or errno.
int Close(int fd);
// Flushes the file's bytes to the disk: 0 or errno (EINVAL where the file cannot be flushed).
int Sync(int fd);
// What the descriptor is: 0 or errno; size and whether it is a regular file.
int Describe(int fd, int64_t& size, bool& regular);
// After a read open was accepted: back to blocking reads, and a shared advisory lock that
// asks others not to write (best effort).
void SettleReadOpen(int fd);

// ---- names ----

struct NameState {
    bool exists = false;
    bool link = false;    // a symbolic link (never on Windows)
    bool folder = false;
};
// What is at the name, not following a link: 0 or errno (a missing name is no error).
int Inspect(const std::string& name, NameState& state);
// True when the process may not write the file, or no one has a write bit (Windows: the
// read-only attribute).
bool IsReadOnly(const std::string& fileName);
bool IsRegularFile(const std::string& name);  // not following a link
bool Exists(const std::string& name);
// Whether the name is a symbolic link, and what it points to: 0 or errno (ENOENT when the name
// does not exist). Never a link on Windows.
int ReadLink(const std::string& path, std::string& target, bool& link);
// Gives the new file at fd the permission bits and, where the process may, the owner and
// group of the file oldName (nothing to give on Windows): 0 or errno.
int TakeOverAttributes(int fd, const std::string& oldName);
// The longest name that the folder takes.
size_t NameLimit(const std::string& folder);
// The names in the folder (without "." and ".."); empty when it cannot be read.
std::vector<std::string> ListFolder(const std::string& folder);
// Renames from over to, replacing a file at to, durably where the system can: 0 or errno.
int Replace(const std::string& from, const std::string& to);
// Removes the file: 0 or errno.
int Remove(const std::string& fileName);
// Flushes a folder's entries to the disk (best effort; nothing to do on Windows).
void SyncFolder(const std::string& folder);

// True when both names reach one file (the same device and inode; on Windows the same
// volume and file index), false when they do not or either cannot be looked at.
bool SameFile(const std::string& a, const std::string& b);

// Makes the folder, readable only by the user where there are permission bits: 0 or errno
// (EEXIST when the name exists).
int MakeFolder(const std::string& folder);
// Makes a new folder of the pattern, whose last six characters "XXXXXX" become random letters
// or digits (as mkdtemp does): 0 or errno.
int MakeUniqueFolder(std::string& pattern);
// Removes the folder when it is empty: 0 or errno.
int RemoveFolder(const std::string& folder);
// True when the name is a regular file (not following a link), with its time of last change
// in seconds since 1970.
bool RegularFileTime(const std::string& name, int64_t& seconds);
// The folder of the user's state: $XDG_STATE_HOME when it is an absolute path, else
// $HOME/.local/state (the home from the user database when HOME is unset); on Windows
// %LOCALAPPDATA%.
std::string UserStateFolder();

// ---- folder locks ----

// A descriptor that locks the folder (on Windows: of the hidden file ".quorvane-lock" in it,
// there while a holder has it open), or -1 with errno.
int OpenFolderLock(const std::string& folder);
enum class LockKind { Exclusive, Shared, TryExclusive };
// 0, EWOULDBLOCK when TryExclusive finds the lock held, or errno. A held lock may be changed
// to the other kind.
int Lock(int fd, LockKind kind);
// Renames the folder whose lock the descriptor holds (exclusively); the lock stays with it:
// 0 or errno. On Windows the lock's file is opened again under the new name (the handle opened
// before would delete it on its close under the old name), and the descriptor changes.
int MoveLockedFolder(int& fd, const std::string& from, const std::string& to);
// Ends the lock of the descriptor (it is closed) and removes the folder when nothing else is in
// it: 0 or the folder's errno. On POSIX the folder goes while it is still locked, so that no one
// takes the lock of a folder on its way out; on Windows the lock's file is in the folder until
// the descriptor is closed, so the lock ends first (another process may take it between, and
// the folder then stays with that holder's file in it).
int UnlockAndRemoveFolder(int fd, const std::string& folder);

// ---- memory ----

// Pages of their own, zero-filled, read and write (an anonymous mapping; VirtualAlloc on
// Windows), or nullptr. Freed with FreeZeroedPages and the same size: false on failure.
void* ZeroedPages(size_t size);
bool FreeZeroedPages(void* block, size_t size);

// ---- the program ----

// The folder that holds the running program's file (/proc/self/exe; on Windows the module
// file of the process), or empty when the system does not say.
std::string ProgramFolder();
// Opens a shared object (dlopen; LoadLibrary on Windows) for the program's lifetime: its
// handle, or nullptr with the system's reason in error.
void* OpenModule(const std::string& fileName, std::string& error);
// The address of a symbol the module exports, or nullptr.
void* ModuleSymbol(void* module, const char* name);

// The program's arguments after its name, in UTF-8: argv as given on POSIX; on Windows the
// UTF-16 command line, so that a name outside the ANSI code page arrives whole.
std::vector<std::string> Arguments(int argc, char** argv);
// The command line as the system gave it to the program, in UTF-8, where the program splits it
// into arguments itself: on Windows (GetCommandLineW); empty on POSIX, where it comes split.
std::string CommandLineText();
// Standard output and error take UTF-8 bytes as they are: on Windows in binary mode (no CR
// before LF, as on POSIX) with a console's output code page set to UTF-8 for the run and a
// buffer for a stream that is the console (so that no character reaches it a byte at a time);
// the code page it had is put back when the program ends: after main returns, at exit, at abort
// (an exception nothing caught), at Ctrl+C or Ctrl+Break and when the console closes.
void PrepareStandardStreams();
// Writes the text to standard output. A window program (one without a console of its own) that
// was started from a console has no standard output unless it was redirected: it writes into
// the console of the program that started it (the one the command was typed in), when there is
// one, lines ending in CR LF.
void WriteStandardOutput(std::string_view text);
// The language of the user's interface where the system keeps it apart from the environment,
// as a locale name ("ja_JP", "en_US"); empty on POSIX, where LANG and its kin say it.
std::string SystemLanguage();

// The folders the system keeps fonts in, for a build without fontconfig: on Windows
// %WINDIR%\Fonts and the user's %LOCALAPPDATA%\Microsoft\Windows\Fonts; none on POSIX; in the
// browser the virtual folder the page puts its fonts into.
std::vector<std::string> FontFolders();

// ---- volumes ----

// A file system the system has mounted.
struct MountedVolume {
    std::string root;        // where it is mounted: "/media/anna/CARD"; on Windows "E:\\"
    std::string device;      // what it is mounted from: "/dev/sdb1" (empty on Windows)
    std::string type;        // the file system: "vfat", "fuseblk"; on Windows "FAT32"
    bool removable = false;  // the system calls its drive removable (a card reader, a stick)
};
// Every mounted file system: on Linux the lines of /proc/self/mounts with the removable flag of
// the device's disk from sysfs; on Windows each drive letter in use, removable when its drive
// type is.
std::vector<MountedVolume> MountedVolumes();
// The bytes free for the user and the size of the file system that holds the folder: 0 or errno.
int VolumeSpace(const std::string& folder, uint64_t& freeBytes, uint64_t& totalBytes);

// ---- processes ----

int64_t ProcessId();
// True when no process of the id runs any more.
bool ProcessGone(int64_t pid);
// Has handler called at SIGINT, SIGTERM and SIGHUP while they are at their default action,
// once (it then raises the signal again), and ignores SIGXFSZ; nothing on Windows, where a
// temporary left by a stopped run is removed by the next replace of its file.
void InstallEndHandler(void (*handler)(int));
// How many files and other handles the process has open (for the tests that check that
// nothing is left open).
int OpenHandleCount();
// Removes the file from a signal handler (async-signal-safe).
void RemoveInHandler(const char* fileName);

}  // namespace qv::sys
