// The file layer as every system has it: names with either separator the system knows, a
// replace over a file that is there, UTF-8 names, bytes that a text mode would change.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Streams.h"
#include "platform/System.h"
#include "tests/support/TestFiles.h"

namespace qv {
namespace {

using test::Bytes;

// Bytes that a text-mode file would change on Windows: CR LF, a lone LF, Ctrl-Z (an end of
// file there), NUL.
const Bytes kBinary = {'B', 'M', '\r', '\n', '\n', 0x1A, 0x00, '\r', 0xFF, 'x'};

struct SeparatorCase {
    const char* name;       // relative to the scratch folder, with the folder "sub"
    bool windowsOnly;
};

// A replace writes into the named sub-folder, its temporary beside the file, whichever
// separator the name uses; "\" separates only on Windows, where it is one.
TEST(Replace, WritesIntoTheSubFolderTheNameGives) {
    const SeparatorCase cases[] = {
        {"sub/night.scl", false},
        {"sub\\night.scl", true},
        {"sub/deeper\\night.scl", true},
    };
    for (const SeparatorCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.windowsOnly && !sys::IsSeparator('\\')) continue;  // a plain character of the name on POSIX
        test::ScratchDir dir;
        const std::string folder = std::string(c.name).find("deeper") != std::string::npos ? "sub/deeper" : "sub";
        std::filesystem::create_directories(dir.Path() / sys::PathOf(folder));
        const std::string name = dir / c.name;
        WriteFileAtomically(name, kBinary);
        WriteFileAtomically(name, Bytes{1, 2, 3});  // over the file written first
        EXPECT_EQ(test::ReadFile(dir / (folder + "/night.scl")), (Bytes{1, 2, 3}));
        EXPECT_EQ(test::ScratchDir::ListOf(dir.Path() / sys::PathOf(folder)), std::vector<std::string>{"night.scl"});
        EXPECT_EQ(dir.List(), std::vector<std::string>{"sub"});
    }
}

// A "\" in a POSIX name is a character of the name: the file is made in the folder itself.
TEST(Replace, BackslashIsACharacterOfThePosixName) {
    if (sys::IsSeparator('\\')) GTEST_SKIP() << "\\ separates folders on this system";
    test::ScratchDir dir;
    WriteFileAtomically(dir / "sub\\night.scl", kBinary);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"sub\\night.scl"});
}

// Replacing a file that is there, again and again, as a build over night.scl does; with a
// name in Japanese, which must reach the system whole.
TEST(Replace, ReplacesAnExistingFileKeepingEveryByte) {
    test::ScratchDir dir;
    for (const char* name : {"night.scl", "夜景.scl"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        test::WriteFile(path, Bytes{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
        for (int round = 0; round < 3; ++round) {
            Bytes data = kBinary;
            data.push_back(static_cast<uint8_t>(round));
            WriteFileAtomically(path, data);
            EXPECT_EQ(test::ReadFile(path), data);
            EXPECT_EQ(ReadWholeFile(path), data);  // read back in binary mode
        }
    }
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"night.scl", "夜景.scl"}));
}

// A set of files replaced as a whole under the folder's lock, over files that are there.
TEST(Replace, WritesASetOverExistingFiles) {
    test::ScratchDir dir;
    const std::string folder = sys::Utf8Of(dir.Path());
    test::WriteFile(dir / "a.bmp", Bytes{1});
    {
        TFolderLock lock(folder);
        WriteFileSetAtomically(lock, {{dir / "a.bmp", [](TStream& s) { s.WriteBuffer(kBinary.data(), 10); }},
                                      {dir / "b.bmp", [](TStream& s) { s.WriteBuffer("b", 1); }}});
        EXPECT_EQ(TFolderLock::TryExclusive(folder), nullptr);  // held by this lock
    }
    EXPECT_EQ(test::ReadFile(dir / "a.bmp"), kBinary);
    EXPECT_EQ(test::ReadFile(dir / "b.bmp"), Bytes{'b'});
    EXPECT_NE(TFolderLock::TryExclusive(folder), nullptr);  // free again
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.bmp", "b.bmp"}));  // the locks left nothing
}

TEST(Replace, StreamsKeepBinaryBytes) {
    test::ScratchDir dir;
    const std::string path = dir / "表示.bmp";
    {
        TFileStream out(path, FileMode::CreateNew);
        out.WriteBuffer(kBinary.data(), static_cast<int64_t>(kBinary.size()));
        EXPECT_EQ(out.Size(), static_cast<int64_t>(kBinary.size()));
    }
    TFileStream in(path, FileMode::OpenRead);
    Bytes back(kBinary.size());
    in.ReadBuffer(back.data(), static_cast<int64_t>(back.size()));
    EXPECT_EQ(back, kBinary);
    EXPECT_EQ(in.Read(back.data(), 1), 0);  // at the end
    EXPECT_EQ(FullPathName(path), path);
}

// Two names reach one file whatever way they spell it; a copy or a missing name is another.
TEST(Replace, SameFileByIdentityNotByName) {
    test::ScratchDir dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    test::WriteFile(dir / "夜景.scl", kBinary);
    test::WriteFile(dir / "copy.scl", kBinary);
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {dir / "夜景.scl", dir / "夜景.scl", true},
        {dir / "夜景.scl", dir / "sub/../夜景.scl", true},
        {dir / "夜景.scl", dir / "copy.scl", false},
        {dir / "夜景.scl", dir / "missing.scl", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.b);
        EXPECT_EQ(sys::SameFile(c.a, c.b), c.same);
    }
}

}  // namespace
}  // namespace qv
