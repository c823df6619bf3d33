/*
 * Checks the streams over memory and over files, and the making of full path names. The memory
 * tests follow the position through reads, seeks and writes, at and past the end, where a short
 * read either returns a smaller count or raises an error. The file tests work in a scratch folder
 * that their fixture owns, and cover reopening, refused opens and the lock a reader holds. Where a
 * failure's details matter, the exception's whole Failure value is compared, not just its type.
 * Parts that need POSIX calls are compiled out or skipped on Windows.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Budgets.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tests/support/TestFiles.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class TempDir : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return scratch_ / name; }
    test::ScratchDir scratch_;
    // Initialised from scratch_, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    const fs::path dir_ = scratch_.Path();
};

// Takes ints so that plain literals can be listed without a cast each; a value above 255 would
// keep only its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

TEST(MemoryStream, ShortReadRaisesTheReadErrorAndFullReadsMove) {
    TMemoryStream s;
    const auto data = Bytes({1, 2, 3, 4, 5});
    s.WriteBuffer(data.data(), 5);
    EXPECT_EQ(s.Position(), 5);
    // From position 1 the read of three gives 2, 3, 4 and leaves one byte, so the request for two
    // below is one too many.
    s.SetPosition(1);
    uint8_t buf[8] = {};
    s.ReadBuffer(buf, 3);
    EXPECT_EQ(Bytes({buf[0], buf[1], buf[2]}), Bytes({2, 3, 4}));
    EXPECT_EQ(s.Remaining(), 1);
    try {
        s.ReadBuffer(buf, 2);
        FAIL() << "no exception";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Data(), Failure(FailureKind::ReadError));
    }
    // Must hold wherever the failed read above left the position, even at the end of the data.
    s.ReadBuffer(buf, 0);  // nothing asked, nothing fails
}

TEST(MemoryStream, SeekOriginsSkipAndSeekPastEnd) {
    TMemoryStream s;
    s.SetSize(10);
    struct Step {
        int64_t offset;
        SeekOrigin origin;
        int64_t expected;
    };
    // Each step starts where the last one ended, so their order matters: 4, then 4 + 3 = 7, then
    // 10 - 2 = 8 from the end, then 8 - 8 = 0, and last 15, which is past the size of 10 and still
    // accepted.
    const Step steps[] = {
        {4, SeekOrigin::Beginning, 4}, {3, SeekOrigin::Current, 7}, {-2, SeekOrigin::End, 8},
        {-8, SeekOrigin::Current, 0},  {15, SeekOrigin::Beginning, 15},
    };
    for (const Step& st : steps) EXPECT_EQ(s.Seek(st.offset, st.origin), st.expected);
    // At position 15 of 10 the remainder is 0, not -5; Read then reports no bytes while ReadBuffer
    // raises.
    EXPECT_EQ(s.Remaining(), 0);
    uint8_t b = 0;
    EXPECT_EQ(s.Read(&b, 1), 0);
    EXPECT_THROW(s.ReadBuffer(&b, 1), EReadError);

    s.SetPosition(2);
    s.Skip(5);
    EXPECT_EQ(s.Position(), 7);
    EXPECT_EQ(s.Remaining(), 3);
}

TEST(MemoryStream, WritePastTheEndZeroFillsTheGap) {
    TMemoryStream s;
    const uint8_t a = 0xAA;
    s.WriteBuffer(&a, 1);
    // The seek alone leaves the size at 1; the write at offset 4 makes it 5 and fills offsets 1 to
    // 3 with zeros.
    s.Seek(4, SeekOrigin::Beginning);
    s.WriteBuffer(&a, 1);
    EXPECT_EQ(s.Data(), Bytes({0xAA, 0, 0, 0, 0xAA}));
    EXPECT_EQ(s.Size(), 5);
    // Release hands over the bytes and leaves the stream empty, with its position back at 0.
    const auto taken = s.Release();
    EXPECT_EQ(taken.size(), 5u);
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
}

TEST(ReadOnlyMemoryStream, ReadsItsRangeAndRefusesWrites) {
    const auto data = Bytes({9, 8, 7});
    TReadOnlyMemoryStream s(data.data(), 3);
    EXPECT_EQ(s.Size(), 3);
    uint8_t buf[3] = {};
    s.Skip(1);
    // Ten bytes are asked of the two left, and the count returned says how many came. The buffer
    // holds only three, so the call relies on Read stopping at the end of the range.
    EXPECT_EQ(s.Read(buf, 10), 2);
    EXPECT_EQ(buf[0], 8);
    EXPECT_EQ(buf[1], 7);
    try {
        s.WriteBuffer(buf, 1);
        FAIL() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Data(), Failure(FailureKind::WriteError));
    }
}

using FileStream = TempDir;

TEST_F(FileStream, CreateWriteReopenAndRead) {
    const std::string path = PathOf("data.bin");
    {
        TFileStream out(path, FileMode::Create);
        const auto data = Bytes({1, 2, 3, 4, 5, 6});
        out.WriteBuffer(data.data(), 6);
        EXPECT_EQ(out.Size(), 6);
        out.Flush();
        out.Close();
        out.Close();  // second close does nothing
    }
    TFileStream in(path, FileMode::OpenRead);
    EXPECT_EQ(in.Size(), 6);
    in.Skip(2);
    EXPECT_EQ(in.Remaining(), 4);
    uint8_t buf[4] = {};
    in.ReadBuffer(buf, 4);
    EXPECT_EQ(Bytes({buf[0], buf[1], buf[2], buf[3]}), Bytes({3, 4, 5, 6}));
    EXPECT_THROW(in.ReadBuffer(buf, 1), EReadError);
    // Create empties an existing file.
    TFileStream again(path, FileMode::Create);
    EXPECT_EQ(again.Size(), 0);
}

TEST_F(FileStream, OpenErrorsNameTheFullPathAndTheReason) {
    const fs::path oldCwd = fs::current_path();
    // The names below are relative, so the full path in the error can only come from the working
    // folder. That folder belongs to the whole process and is put back at the end.
    fs::current_path(dir_);
    struct Case {
        std::string name;
        FileMode mode;
        bool create;
        int err;
    };
    std::ofstream(PathOf("exists.bin")) << "x";
    fs::create_directory(PathOf("sub"));
    const Case cases[] = {
        {"missing.bmp", FileMode::OpenRead, false, ENOENT},
        {"exists.bin", FileMode::CreateNew, true, EEXIST},
        {"nodir/new.scl", FileMode::Create, true, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Canonical, because the working folder may be reported with its symbolic links resolved,
        // unlike the scratch folder's own name.
        const std::string full = (fs::canonical(dir_) / c.name).lexically_normal().string();
        const Failure expected =
            FileFailure(c.create ? FailureKind::CannotCreate : FailureKind::CannotOpen, full, c.err);
        try {
            TFileStream s(c.name, c.mode);
            ADD_FAILURE() << "opened";
        } catch (const EFOpenError& e) {
            // The two exception types tell a failed open from a failed create; the flag says which
            // of them the mode should raise.
            EXPECT_FALSE(c.create);
            EXPECT_EQ(e.Data(), expected);
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(c.create);
            EXPECT_EQ(e.Data(), expected);
        }
    }
    fs::current_path(oldCwd);
}

// Only a regular file within the input budget is read; anything else is refused at the open,
// at once (a FIFO without a writer, a device that never ends), by the stream and by
// ReadWholeFile alike. A sparse file stands in for a large one. (FIFOs and /dev/zero are POSIX
// things: on Windows the folder and the sizes are what is tried.)
TEST_F(FileStream, OnlyRegularFilesWithinTheInputBudgetAreRead) {
    fs::create_directory(PathOf("sub"));
    const auto sparse = [this](const std::string& name, int64_t size) {
        // The unnamed stream creates the file and closes it at the end of the statement;
        // resize_file needs a file that exists.
        std::ofstream(sys::PathOf(PathOf(name)), std::ios::binary);
        fs::resize_file(sys::PathOf(PathOf(name)), static_cast<uintmax_t>(size));
        return PathOf(name);
    };
    struct Case {
        std::string path;
        FailureKind kind;  // Text: read
        int64_t size;
    };
    std::vector<Case> cases = {
        {PathOf("sub"), FailureKind::NotRegularFile, 0},
        {sparse("over.bin", budget::kMaxInputBytes + 1), FailureKind::InputTooLarge, budget::kMaxInputBytes + 1},
        {sparse("limit.bin", budget::kMaxInputBytes), FailureKind::Text, budget::kMaxInputBytes},
    };
#ifndef _WIN32
    ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0600), 0);
    cases.push_back({PathOf("pipe"), FailureKind::NotRegularFile, 0});
    cases.push_back({"/dev/zero", FailureKind::NotRegularFile, 0});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Failure expected(c.kind);
        expected.file = c.path;
        // Only the size refusal carries numbers, the actual size and the limit. The limit itself
        // is allowed: a file of exactly that size opens, one byte more is refused.
        if (c.kind == FailureKind::InputTooLarge) {
            expected.number = c.size;
            expected.limit = budget::kMaxInputBytes;
        }
        try {
            TFileStream s(c.path, FileMode::OpenRead);
            EXPECT_EQ(c.kind, FailureKind::Text) << "opened";
            EXPECT_EQ(s.Size(), c.size);
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Data(), expected);
        }
        // The file at the limit was opened as expected and is not read whole, which would take its
        // full size in memory.
        if (c.kind == FailureKind::Text) continue;
        try {
            (void)ReadWholeFile(c.path);
            ADD_FAILURE() << "read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Data(), expected);
        }
    }
}

TEST_F(FileStream, ReadingHoldsASharedLock) {
#ifdef _WIN32
    GTEST_SKIP() << "flock semantics: a shared lock seen by POSIX flock";
#else
    const std::string path = PathOf("locked.bin");
    std::ofstream(path) << "abc";
    TFileStream in(path, FileMode::OpenRead);
    // A separate open has a lock of its own under flock, so it competes with the stream's even
    // within one process.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Without LOCK_NB this call would wait forever, since the stream stays open until the test
    // ends.
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), -1);  // a writer would be kept out
    EXPECT_EQ(flock(fd, LOCK_SH | LOCK_NB), 0);   // another reader is not
    ::close(fd);
#endif
}

TEST(FullPathName, MakesRelativePathsAbsoluteAndNormal) {
    const std::string cwd = sys::Utf8Of(std::filesystem::current_path());
    const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
#ifndef _WIN32
    EXPECT_EQ(FullPathName("/a/b/../c.bmp"), "/a/c.bmp");
#endif
    // The "." part is dropped and "/" becomes the system's own separator, so the expected text is
    // built with that one.
    EXPECT_EQ(FullPathName("x/./y.bmp"), cwd + separator + "x" + separator + "y.bmp");
    // An empty name stays empty and does not turn into the working folder.
    EXPECT_EQ(FullPathName(""), "");
}

}  // namespace
}  // namespace qv
