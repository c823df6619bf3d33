#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

    test::ScratchDir scratch_;
    const fs::path dir_ = scratch_.Path();
};

Bytes Pattern(size_t size, uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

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

TEST_F(AtomicFile, KeepsTheOldPermissionBitsAndGivesANewFileTheDefaults) {
    for (const mode_t mode : {mode_t{0640}, mode_t{0600}, mode_t{0755}, mode_t{0444}}) {
        const std::string target = Path("old.bin");
        Write(target, Pattern(10, 1), mode);
        WriteFileAtomically(target, Pattern(300, 2));
        EXPECT_EQ(Read(target), Pattern(300, 2));
        EXPECT_EQ(ModeOf(target), mode) << std::oct << mode;
        ::unlink(target.c_str());
    }
    const mode_t defaults = DefaultMode();
    WriteFileAtomically(Path("new.bin"), Pattern(5, 3));
    EXPECT_EQ(ModeOf(Path("new.bin")), defaults);
    EXPECT_EQ(Entries(), std::vector<std::string>{"new.bin"});
}

TEST_F(AtomicFile, StreamingWritesEveryByteAndKeepsThePermissions) {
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
}

TEST_F(AtomicFile, WritesThroughSymbolicLinksWhichStayLinks) {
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
}

TEST_F(AtomicFile, FailuresRaiseTheSystemsReasonAndLeaveTheOldFileAndNoTemporary) {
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
}

TEST_F(AtomicFile, StreamingShortWriteAndAbandonedReplaceLeaveTheOldFile) {
    const std::string target = Path("keep.bin");
    const Bytes old = Pattern(500, 8);
    Write(target, old, 0600);
    {
        FileSizeLimit limit(1000);
        TAtomicFile file(target);
        const Bytes data = Pattern(4096, 1);
        EXPECT_THROW(file.Stream().WriteBuffer(data.data(), 4096), EWriteError);
    }
    {
        TAtomicFile file(target);
        file.Stream().WriteBuffer(old.data(), 100);
        EXPECT_EQ(Entries().size(), 2u);  // the target and the temporary beside it
    }  // never committed
    EXPECT_EQ(Read(target), old);
    EXPECT_EQ(ModeOf(target), mode_t{0600});
    EXPECT_EQ(Entries(), std::vector<std::string>{"keep.bin"});
}

}  // namespace
}  // namespace qv
