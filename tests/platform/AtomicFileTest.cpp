#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "tests/support/TestFiles.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

class AtomicFile : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return scratch_ / name; }

    // Every name under the folder, sub-folders included, relative and sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            names.push_back(e.path().lexically_relative(dir_).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static Bytes Read(const std::string& path) { return test::ReadFile(path); }
    static void Write(const std::string& path, const Bytes& data, mode_t mode = 0644) {
        test::WriteFile(path, data);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    static mode_t ModeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
#ifndef _WIN32
    static bool IsLink(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    // The permissions a file gets when created the ordinary way (0666 less the umask).
    mode_t DefaultMode() const {
        const std::string probe = Path("probe");
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        EXPECT_GE(fd, 0);
        ::close(fd);
        const mode_t mode = ModeOf(probe);
        ::unlink(probe.c_str());
        return mode;
    }
#endif

    test::ScratchDir scratch_;
    const fs::path dir_ = scratch_.Path();
};

Bytes Pattern(size_t size, uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

#ifndef _WIN32
// Lowers the file-size limit for its lifetime: a write past it fails with EFBIG, as a write
// to a full disk would fail with ENOSPC, and a write across it moves only part of its bytes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};
#endif

TEST_F(AtomicFile, KeepsTheOldPermissionBitsAndGivesANewFileTheDefaults) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and the umask";
#else
    for (const mode_t mode : {mode_t{0640}, mode_t{0600}, mode_t{0755}, mode_t{0444}}) {
        const std::string target = Path("old.bin");
        Write(target, Pattern(10, 1), mode);
        WriteFileAtomically(target, Pattern(300, 2), ReplaceOptions{.force = true});
        EXPECT_EQ(Read(target), Pattern(300, 2));
        EXPECT_EQ(ModeOf(target), mode) << std::oct << mode;
        ::unlink(target.c_str());
    }
    const mode_t defaults = DefaultMode();
    WriteFileAtomically(Path("new.bin"), Pattern(5, 3));
    EXPECT_EQ(ModeOf(Path("new.bin")), defaults);
    EXPECT_EQ(Entries(), std::vector<std::string>{"new.bin"});
#endif
}

TEST_F(AtomicFile, StreamingWritesEveryByteAndKeepsThePermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits (0640 kept)";
#else
    const std::string target = Path("stream.bin");
    Write(target, Pattern(4000, 9), 0640);
    const Bytes data = Pattern(100000, 4);
    {
        TAtomicFile file(target);
        for (size_t at = 0; at < data.size(); at += 333)
            file.Stream().WriteBuffer(data.data() + at,
                                      static_cast<int64_t>(std::min<size_t>(333, data.size() - at)));
        EXPECT_EQ(Read(target), Pattern(4000, 9));  // nothing replaced before Commit
        file.Commit();
    }
    EXPECT_EQ(Read(target), data);
    EXPECT_EQ(ModeOf(target), mode_t{0640});
    EXPECT_EQ(Entries(), std::vector<std::string>{"stream.bin"});
#endif
}

TEST_F(AtomicFile, WritesThroughSymbolicLinksWhichStayLinks) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX symbolic links";
#else
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, its target text
        std::string written;                                     // the name written to
        std::string real;                                        // the file that changes
    };
    const std::string absoluteReal = Path("b/real.bin");
    const std::vector<Case> cases = {
        {"absolute", {{"a/abs", absoluteReal}}, "a/abs", "b/real.bin"},
        {"relative, other folder", {{"a/rel", "../b/real.bin"}}, "a/rel", "b/real.bin"},
        {"chain", {{"a/one", "two"}, {"a/two", "../b/real.bin"}}, "a/one", "b/real.bin"},
        {"dangling", {{"a/dangling", "../b/made.bin"}}, "a/dangling", "b/made.bin"},
    };
    uint8_t seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(absoluteReal, Pattern(50, 1), 0640);
        for (const auto& [link, target] : c.links) ASSERT_EQ(::symlink(target.c_str(), Path(link).c_str()), 0);
        const mode_t expectedMode = c.real == "b/real.bin" ? mode_t{0640} : DefaultMode();

        WriteFileAtomically(Path(c.written), Pattern(77, ++seed));
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(IsLink(Path(link))) << link;
            EXPECT_EQ(fs::read_symlink(Path(link)).string(), target);
        }
        EXPECT_EQ(Read(Path(c.real)), Pattern(77, seed));
        EXPECT_EQ(ModeOf(Path(c.real)), expectedMode);

        std::vector<std::string> expected = {"a", "b", "b/real.bin"};
        for (const auto& link : c.links) expected.push_back(link.first);
        if (c.real != "b/real.bin") expected.push_back(c.real);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Entries(), expected);  // no temporary file anywhere
        for (const auto& link : c.links) ::unlink(Path(link.first).c_str());
        ::unlink(Path("b/made.bin").c_str());
    }
#endif
}

TEST_F(AtomicFile, FailuresRaiseTheSystemsReasonAndLeaveTheOldFileAndNoTemporary) {
#ifdef _WIN32
    GTEST_SKIP() << "the failures come from POSIX symbolic links, the file-size limit and folder permission bits";
#else
    const std::string target = Path("keep.bin");
    const Bytes old = Pattern(777, 5);
    Write(target, old, 0640);
    fs::create_directories(dir_ / "folder.bin");
    ASSERT_EQ(::symlink("keep.bin", Path("link").c_str()), 0);
    ASSERT_EQ(::symlink("loop", Path("loop").c_str()), 0);

    struct Case {
        const char* name;
        std::string fileName;
        Bytes data;
        long sizeLimit;  // file-size limit in bytes; -1: none
        int error;
    };
    const std::vector<Case> cases = {
        // 1000 bytes across a 300-byte limit: the first write moves 300, the next one fails.
        {"short write", target, Pattern(1000, 6), 300, EFBIG},
        {"short write through a link", Path("link"), Pattern(1000, 6), 300, EFBIG},
        {"first write refused", target, Pattern(10, 6), 0, EFBIG},
        {"folder as target", Path("folder.bin"), Pattern(10, 6), -1, EISDIR},
        {"missing folder", Path("missing/x.bin"), Pattern(10, 6), -1, ENOENT},
        {"link loop", Path("loop"), Pattern(10, 6), -1, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit >= 0) limit.emplace(static_cast<rlim_t>(c.sizeLimit));
            WriteFileAtomically(c.fileName, c.data);
            ADD_FAILURE() << "no error";
        } catch (const EFileReplaceError& e) {
            EXPECT_EQ(e.Data(), FileFailure(FailureKind::CannotCreate, FullPathName(c.fileName), c.error));
            EXPECT_EQ(e.Error(), c.error);
        }
        EXPECT_EQ(Read(target), old);
        EXPECT_EQ(ModeOf(target), mode_t{0640});
        EXPECT_EQ(Entries(), (std::vector<std::string>{"folder.bin", "keep.bin", "link", "loop"}));
    }

    // A folder nobody may write into (skipped for root, who may write anywhere).
    if (::geteuid() != 0) {
        fs::create_directories(dir_ / "locked");
        fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(WriteFileAtomically(Path("locked/x.bin"), old), EFileReplaceError);
        EXPECT_TRUE(fs::is_empty(dir_ / "locked"));
    }
#endif
}

TEST_F(AtomicFile, StreamingShortWriteAndAbandonedReplaceLeaveTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "the short write comes from the POSIX file-size limit (RLIMIT_FSIZE)";
#else
    const std::string target = Path("keep.bin");
    const Bytes old = Pattern(500, 8);
    Write(target, old, 0600);
    {
        FileSizeLimit limit(1000);
        TAtomicFile file(target);
        const Bytes data = Pattern(4096, 1);
        try {
            file.Stream().WriteBuffer(data.data(), 4096);
            ADD_FAILURE() << "no error";
        } catch (const EFileReplaceError& e) {  // named for the file, with the system's reason
            EXPECT_EQ(e.Data(), FileFailure(FailureKind::CannotCreate, FullPathName(target), EFBIG));
        }
    }
    {
        TAtomicFile file(target);
        file.Stream().WriteBuffer(old.data(), 100);
        EXPECT_EQ(Entries().size(), 2u);  // the target and the temporary beside it
    }  // never committed
    EXPECT_EQ(Read(target), old);
    EXPECT_EQ(ModeOf(target), mode_t{0600});
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.bin"});
#endif
}

#ifndef _WIN32
// Runs body in a child process; returns its wait status.
int InChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// The pid of a process that has ended.
pid_t GonePid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}
#endif

TEST_F(AtomicFile, ReadOnlyFileIsRefusedUnlessForced) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits (0444 kept through --force)";
#else
    const std::string target = Path("ro.bin");
    Write(target, Pattern(10, 1), 0444);
    try {
        WriteFileAtomically(target, Pattern(20, 2));
        ADD_FAILURE() << "replaced";
    } catch (const EReadOnlyFile& e) {
        Failure expected(FailureKind::ReadOnlyFile);
        expected.file = FullPathName(target);
        EXPECT_EQ(e.Data(), expected);
    }
    EXPECT_EQ(Read(target), Pattern(10, 1));
    EXPECT_EQ(Entries(), std::vector<std::string>{"ro.bin"});
    WriteFileAtomically(target, Pattern(20, 2), ReplaceOptions{.force = true});
    EXPECT_EQ(Read(target), Pattern(20, 2));
    EXPECT_EQ(ModeOf(target), mode_t{0444});
#endif
}

// Output names up to the folder's limit (255 bytes here), in ASCII and in three-byte
// characters: the temporary's name fits, carries the pid, and is cut at a character boundary.
TEST_F(AtomicFile, TemporaryNameFitsEveryLegalNameAndCarriesThePid) {
#ifdef _WIN32
    GTEST_SKIP() << "the name limit comes from POSIX pathconf";
#else
    const long limit = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 30);
    std::string kana;
    while (kana.size() + 3 <= static_cast<size_t>(limit)) kana += "\xE3\x81\x82";  // あ
    for (const std::string& name : {std::string(static_cast<size_t>(limit), 'n'), kana, std::string("short.bin")}) {
        SCOPED_TRACE(name.size());
        {
            TAtomicFile file(Path(name));
            const std::string temporary = fs::path(file.TemporaryPath()).filename().string();
            EXPECT_LE(temporary.size(), static_cast<size_t>(limit));
            const std::string pid = "." + std::to_string(::getpid()) + ".";
            const size_t at = temporary.find(pid);
            ASSERT_NE(at, std::string::npos) << temporary;
            const std::string prefix = temporary.substr(1, at - 1);
            EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0);
            EXPECT_TRUE(prefix.size() == name.size() || (static_cast<unsigned char>(name[prefix.size()]) & 0xC0) != 0x80)
                << "cut inside a character";
            EXPECT_EQ(temporary.substr(temporary.size() - 4), ".tmp");
        }
        WriteFileAtomically(Path(name), Pattern(9, 1));
        EXPECT_EQ(Read(Path(name)), Pattern(9, 1));
        ::unlink(Path(name).c_str());
        EXPECT_TRUE(Entries().empty());
    }
#endif
}

// Temporaries of this file's pattern whose process is gone are removed by the next replace;
// those of a live process, of another file or of another form stay.
TEST_F(AtomicFile, LeftoversOfAGoneProcessAreRemovedByTheNextReplace) {
#ifdef _WIN32
    GTEST_SKIP() << "the gone process is a forked child";
#else
    const std::string gone = std::to_string(GonePid());
    const std::string live = std::to_string(::getppid());
    const std::vector<std::string> kept = {".out.bin." + live + ".0123abcd.tmp", ".other.bin." + gone + ".0123abcd.tmp",
                                           ".out.bin." + gone + ".notahex!.tmp", ".out.bin.x" + gone + ".0123abcd.tmp"};
    const std::vector<std::string> removed = {".out.bin." + gone + ".0123abcd.tmp", ".out.bin." + gone + ".ffffffff.tmp"};
    for (const auto* names : {&kept, &removed})
        for (const std::string& name : *names) Write(Path(name), Pattern(3, 1));
    WriteFileAtomically(Path("out.bin"), Pattern(5, 2));
    std::vector<std::string> expected = kept;
    expected.push_back("out.bin");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
#endif
}

// SIGTERM while a temporary is being written: the process ends by the signal, the temporary
// is gone and the old file is as it was.
TEST_F(AtomicFile, TerminationRemovesTheTemporary) {
#ifdef _WIN32
    GTEST_SKIP() << "a forked child ended by SIGTERM";
#else
    const std::string target = Path("keep.bin");
    Write(target, Pattern(100, 3));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGTERM, SIG_DFL);
        TAtomicFile file(target);
        file.Stream().WriteBuffer(Pattern(50, 4).data(), 50);
        (void)::write(ready[1], "r", 1);
        for (;;) ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(Entries().size(), 2u);  // the file and its temporary
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.bin"});
    EXPECT_EQ(Read(target), Pattern(100, 3));
#endif
}

// Past the file-size limit with SIGXFSZ at its default action (which ends a process): the
// write fails with EFBIG, named for the file, and nothing is left.
TEST_F(AtomicFile, FileSizeLimitIsAnErrorNotTheEndOfTheProcess) {
#ifdef _WIN32
    GTEST_SKIP() << "the POSIX file-size limit and SIGXFSZ";
#else
    const std::string target = Path("big.bin");
    Write(target, Pattern(10, 5));
    const int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            WriteFileAtomically(target, Pattern(5000, 6));
        } catch (const EFileReplaceError& e) {
            return e.Data() == FileFailure(FailureKind::CannotCreate, FullPathName(target), EFBIG) ? 0 : 1;
        }
        return 2;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Read(target), Pattern(10, 5));
    EXPECT_EQ(Entries(), std::vector<std::string>{"big.bin"});
#endif
}

// Only root may give a file to another user.
TEST_F(AtomicFile, OwnerAndGroupOfAReplacedFileAreKept) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX owners and groups (chown)";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const std::string target = Path("owned.bin");
    Write(target, Pattern(10, 1), 0600);
    ASSERT_EQ(::chown(target.c_str(), 1234, 2345), 0);
    WriteFileAtomically(target, Pattern(30, 2));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 2345u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Read(target), Pattern(30, 2));
#endif
}

// A set whose sixth file fails (past the size limit) replaces none of the old five, leaves no
// temporary; a set that is written replaces all and never follows a link at a name.
TEST_F(AtomicFile, SetIsReplacedWholeOrNotAtAll) {
#ifdef _WIN32
    GTEST_SKIP() << "the failing sixth file comes from the POSIX file-size limit, and a POSIX symbolic link stands at a name";
#else
    std::vector<FileOfSet> files;
    for (int i = 0; i < 6; ++i) {
        Write(Path("part" + std::to_string(i)), Pattern(10, static_cast<uint8_t>(i)));
        files.push_back({Path("part" + std::to_string(i)), [i](TStream& s) {
                             const Bytes data = Pattern(i == 5 ? 4000 : 100, static_cast<uint8_t>(50 + i));
                             s.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
                         }});
    }
    Write(Path("outside"), Pattern(7, 7));
    ASSERT_EQ(::unlink(Path("part2").c_str()), 0);
    ASSERT_EQ(::symlink("outside", Path("part2").c_str()), 0);
    const std::vector<std::string> before = Entries();
    {
        const TFolderLock lock(dir_);
        FileSizeLimit limit(1000);
        try {
            WriteFileSetAtomically(lock, files);
            ADD_FAILURE() << "no error";
        } catch (const EFileReplaceError& e) {
            EXPECT_EQ(e.Data(), FileFailure(FailureKind::CannotCreate, FullPathName(Path("part5")), EFBIG));
        }
    }
    EXPECT_EQ(Entries(), before);
    for (int i : {0, 1, 3, 4, 5}) EXPECT_EQ(Read(Path("part" + std::to_string(i))), Pattern(10, static_cast<uint8_t>(i)));
    EXPECT_TRUE(IsLink(Path("part2")));

    const TFolderLock lock(dir_);
    WriteFileSetAtomically(lock, files, ReplaceOptions{.followLinks = false});
    EXPECT_EQ(Entries(), before);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Read(Path("part" + std::to_string(i))), Pattern(i == 5 ? 4000 : 100, static_cast<uint8_t>(50 + i)));
    EXPECT_FALSE(IsLink(Path("part2")));
    EXPECT_EQ(Read(Path("outside")), Pattern(7, 7));
#endif
}

TEST_F(AtomicFile, SetCaughtBetweenItsRenamesIsReadWholeAndFinishedByTheNextWriter) {
    // What a writer killed after renaming part0 leaves: part0 new, part1 old with its new bytes
    // in a temporary, the journal naming both, and a journal temporary of another killed run.
    Write(Path("part0"), Pattern(10, 50));
    Write(Path("part1"), Pattern(10, 1));
    Write(Path(".part1.4000000.0badf00d.tmp"), Pattern(10, 51));
    const std::string journal = ".part0.4000000.12345678.tmp/part0\n.part1.4000000.0badf00d.tmp/part1\n";
    Write(Path(".quorvane-set.4000000.journal"), Bytes(journal.begin(), journal.end()));
    Write(Path(".quorvane-set.4000001.journal.4000001.00000000.tmp"), Pattern(3, 3));
    const std::vector<std::string> left = Entries();

    {
        // A reader changes nothing in the folder and reads the new set through its lock.
        const TFolderLock reader(sys::Utf8Of(dir_), FolderLockMode::Shared);
        EXPECT_TRUE(reader.Ignored().empty());
#ifndef _WIN32
        EXPECT_EQ(Entries(), left);
#endif
        EXPECT_EQ(Read(reader.Current(Path("part0"))), Pattern(10, 50));
        EXPECT_EQ(Read(reader.Current(Path("part1"))), Pattern(10, 51));
    }
    const TFolderLock writer(sys::Utf8Of(dir_));
    EXPECT_TRUE(writer.Ignored().empty());
#ifdef _WIN32
    // Windows locks the folder through a hidden file in it, there while the lock is held.
    EXPECT_EQ(Entries(), (std::vector<std::string>{".quorvane-lock", "part0", "part1"}));
#else
    EXPECT_EQ(Entries(), (std::vector<std::string>{"part0", "part1"}));
#endif
    EXPECT_EQ(Read(Path("part0")), Pattern(10, 50));
    EXPECT_EQ(Read(Path("part1")), Pattern(10, 51));
}

// A planted journal that names anything but a temporary of its own writer beside a file of the
// folder is left alone, by a writer's lock and a reader's: every line reported, nothing renamed
// or removed but the journal, and nothing outside the folder touched.
TEST_F(AtomicFile, PlantedJournalNamesNothingOutsideItsSet) {
#ifdef _WIN32
    GTEST_SKIP() << "the cases plant symbolic links";
#else
    struct Case {
        const char* name;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"parent", "payload/../home/notes.txt"},
        {"parent of the temporary", "../home/notes.txt/part0"},
        {"absolute", "/" + std::string(dir_.parent_path() / "home/notes.txt") + "/part0"},
        {"absolute file", ".part0.4000000.12345678.tmp//tmp/x"},
        {"folder", "payload/home"},
        {"not our temporary", "payload/part0"},
        {"another writer's temporary", ".part0.4000001.12345678.tmp/part0"},
        {"another file's temporary", ".part1.4000000.12345678.tmp/part0"},
        {"a link", ".link.4000000.12345678.tmp/link"},
        {"no end of line", ".part0.4000000.12345678.tmp/part0"},
    };
    const fs::path home = dir_ / "home";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const FolderLockMode mode : {FolderLockMode::Shared, FolderLockMode::Exclusive}) {
            fs::remove_all(dir_);
            fs::create_directories(home);
            const fs::path set = dir_ / "set";
            fs::create_directory(set);
            Write((home / "notes.txt").string(), Pattern(9, 9));
            Write((set / "payload").string(), Pattern(5, 5));
            Write((set / "part0").string(), Pattern(4, 4));
            Write((set / ".part0.4000000.12345678.tmp").string(), Pattern(6, 6));
            fs::create_symlink(home / "notes.txt", set / ".link.4000000.12345678.tmp");
            fs::create_directory(set / "home");
            const std::string text = c.line + (std::string(c.name) == "no end of line" ? "" : "\n");
            const std::string journal = (set / ".quorvane-set.4000000.journal").string();
            Write(journal, Bytes(text.begin(), text.end()));
            const std::vector<std::string> before = Entries();

            const TFolderLock lock(set.string(), mode);
            ASSERT_EQ(lock.Ignored().size(), 1u);
            EXPECT_EQ(lock.Ignored()[0].kind, FailureKind::JournalLineIgnored);
            EXPECT_EQ(lock.Ignored()[0].file, journal);
            EXPECT_EQ(lock.Ignored()[0].value, c.line);
            EXPECT_EQ(Read((home / "notes.txt").string()), Pattern(9, 9));
            EXPECT_EQ(Read((set / "payload").string()), Pattern(5, 5));
            EXPECT_EQ(Read(lock.Current((set / "part0").string())), Pattern(4, 4));
            EXPECT_TRUE(IsLink((set / ".link.4000000.12345678.tmp").string()));
            std::vector<std::string> after = before;
            if (mode == FolderLockMode::Exclusive)
                after.erase(std::find(after.begin(), after.end(), "set/.quorvane-set.4000000.journal"));
            EXPECT_EQ(Entries(), after);
        }
    }
    // A journal that is itself a link, or not named by a writer's pid, is not read at all.
    for (const char* name : {".quorvane-set.4000000.journal", ".quorvane-set.x.journal"}) {
        SCOPED_TRACE(name);
        fs::remove_all(dir_);
        fs::create_directories(home);
        const std::string line = ".part0.4000000.12345678.tmp/part0\n";
        Write((home / "list").string(), Bytes(line.begin(), line.end()));
        Write(Path("part0"), Pattern(4, 4));
        Write(Path(".part0.4000000.12345678.tmp"), Pattern(6, 6));
        if (std::string(name).find('x') == std::string::npos) fs::create_symlink(home / "list", dir_ / name);
        else Write(Path(name), Bytes(line.begin(), line.end()));
        const TFolderLock lock(sys::Utf8Of(dir_));
        ASSERT_EQ(lock.Ignored().size(), 1u);
        EXPECT_EQ(lock.Ignored()[0].value, name);
        EXPECT_EQ(Read(Path("part0")), Pattern(4, 4));
        EXPECT_EQ(Read(Path(".part0.4000000.12345678.tmp")), Pattern(6, 6));
    }
#endif
}

// A lock held by a running process is refused without waiting; the lock of a process that was
// killed is free, since the kernel ends it with the process.
TEST_F(AtomicFile, TryExclusiveLockSeesWhetherTheHolderStillRuns) {
#ifdef _WIN32
    GTEST_SKIP() << "the holder is a forked child killed by SIGKILL";
#else
    {
        const TFolderLock held(dir_);
        EXPECT_EQ(TFolderLock::TryExclusive(dir_), nullptr);
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const TFolderLock held(dir_);
        (void)!::write(ready[1], "x", 1);
        for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(TFolderLock::TryExclusive(dir_), nullptr);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    const auto taken = TFolderLock::TryExclusive(dir_);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Folder(), dir_);
    EXPECT_EQ(TFolderLock::TryExclusive(dir_), nullptr);
#endif
}

}  // namespace
}  // namespace qv
