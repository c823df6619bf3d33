// quorvane-cli's outputs: what an output may be named, read-only files and --force, write
// failures worded alike for every command, and extract's six parts written as one set.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Streams.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/TestBmp.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

const std::string kPrefix = "quorvane-cli: ";
const std::string kTryHelp = "Try 'quorvane-cli --help' for more information.\n";
const std::vector<std::string> kPartFiles = {"background.bmp", "date-digits.bmp", "date-slash.bmp",
                                             "time-colon.bmp", "time-digits.bmp", "weekday.bmp"};

void WriteSolidBmp(const std::string& path, int32_t w, int32_t h, TColor colour) {
    WriteFile(path, MakeBmp(w, h, 24, [colour](int32_t, int32_t) { return colour; }));
}

// Every file of the folder with its bytes.
std::map<std::string, Bytes> Contents(const fs::path& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (!e.is_directory()) files[sys::Utf8Of(e.path().filename())] = ReadFile(sys::Utf8Of(e.path()));
    return files;
}

#ifndef _WIN32
// Runs the built program under a file-size limit (POSIX only: past it a write fails as on a full disk).
CliResult RunLimited(const std::vector<std::string>& args, uint64_t sizeLimit) {
    ProgramOptions limited;
    limited.fileSizeLimit = sizeLimit;
    return StartBuiltTool(args, limited).Finish();
}
#endif

// Two clock files whose six parts all differ, each with a large weekday strip (the last part
// extract writes), and the sets extract makes of them.
class ClockFiles : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [name, colour] : {std::pair{"a", TColor{0x112233}}, std::pair{"b", TColor{0x445566}}}) {
            const std::string parts = dir / (std::string(name) + "-in");
            fs::create_directory(parts);
            for (const std::string& file : kPartFiles)
                WriteSolidBmp(parts + "/" + file, file == "weekday.bmp" ? 800 : 8, 8, colour);
            const CliResult built = RunTool({"build", dir / (std::string(name) + ".scl"), "--parts", parts});
            ASSERT_EQ(built.status, 0) << built.err;
            const CliResult set = RunTool({"extract", dir / (std::string(name) + ".scl"), dir / (std::string(name) + "-set")});
            ASSERT_EQ(set.status, 0) << set.err;
        }
        setA = Contents(dir.Path() / "a-set");
        setB = Contents(dir.Path() / "b-set");
        ASSERT_EQ(setA.size(), 6u);
        for (const std::string& file : kPartFiles) ASSERT_NE(setA[file], setB[file]) << file;
    }

    ScratchDir dir;
    std::map<std::string, Bytes> setA, setB;
};

TEST(CliOutputNames, AnOutputThatIsAnInputOrNamesAnotherFormatIsAUsageError) {
#ifdef _WIN32
    GTEST_SKIP() << "hard and symbolic links made with POSIX link and symlink";
#else
    ScratchDir dir;
    WriteSolidBmp(dir / "bg.bmp", 6, 4, 0x336699);
    ASSERT_EQ(RunTool({"build", dir / "in.scl", "--background", dir / "bg.bmp"}).status, 0);
    ASSERT_EQ(::link((dir / "bg.bmp").c_str(), (dir / "hard").c_str()), 0);
    ASSERT_EQ(::symlink("in.scl", (dir / "to-in").c_str()), 0);
    ASSERT_EQ(::symlink("in.scl", (dir / "to-in.quorvane").c_str()), 0);
    const auto same = [&](const std::string& output, const char* command) {
        return "the output \"" + output + "\" is one of the inputs of " + command + "; name another output file";
    };
    const auto other = [](const std::string& output, const char* given, const char* command, const char* writes) {
        return "the output \"" + output + "\" has the extension " + given + " of another format; " + command +
               " writes " + writes;
    };
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"preview", dir / "in.scl", "--from", dir / "in.scl"}, same(dir / "in.scl", "preview")},
        {{"build", dir / "to-in", "--from", dir / "in.scl"}, same(dir / "to-in", "build")},
        {{"png", dir / "hard", dir / "hard"}, same(dir / "hard", "png")},
        {{"build", dir / "hard", "--background", dir / "bg.bmp"}, same(dir / "hard", "build")},
        {{"preview", dir / "hard", "--time-digits", dir / "bg.bmp"}, same(dir / "hard", "preview")},
        {{"extract", dir / "in.scl", dir.Path().string()}, same(dir / "background.bmp", "extract")},
        {{"png", dir / "bg.bmp", "out.scl"}, other("out.scl", ".scl", "png", ".png")},
        {{"png", dir / "bg.bmp", "out.BMP"}, other("out.BMP", ".bmp", "png", ".png")},
        {{"build", "face.Png"}, other("face.Png", ".png", "build", ".scl or .quorvane")},
        {{"build", "face.bmp"}, other("face.bmp", ".bmp", "build", ".scl or .quorvane")},
        {{"preview", "face.SCL"}, other("face.SCL", ".scl", "preview", ".png")},
        {{"preview", "face.Quorvane"}, other("face.Quorvane", ".quorvane", "preview", ".png")},
        {{"png", dir / "bg.bmp", "out.quorvane"}, other("out.quorvane", ".quorvane", "png", ".png")},
        {{"strip", "weekday", "w.png", "--font", "x", "--size", "9"}, other("w.png", ".png", "strip", ".bmp")},
        {{"strip", "weekday", "w.quorvane", "--font", "x", "--size", "9"},
         other("w.quorvane", ".quorvane", "strip", ".bmp")},
        {{"build", dir / "to-in.quorvane", "--from", dir / "in.scl"}, same(dir / "to-in.quorvane", "build")},
    };
    // extract's input named as one of its outputs: the clock file under a part's name.
    fs::copy_file(dir / "in.scl", dir / "background.bmp");
    ::unlink((dir / "in.scl").c_str());
    ASSERT_EQ(::symlink("background.bmp", (dir / "in.scl").c_str()), 0);
    const std::map<std::string, Bytes> before = Contents(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CliResult r = RunTool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, kPrefix + c.message + "\n" + kTryHelp);
        EXPECT_EQ(Contents(dir.Path()), before);
    }
    // Names without another format's extension are outputs like any other.
    for (const char* name : {"plain", "face.scl.new", "x.jpg"})
        EXPECT_EQ(RunTool({"png", dir / "bg.bmp", dir / name}).status, 0) << name;
#endif
}

TEST(CliOutputNames, JapaneseWordsForTheOutputUsageErrors) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"build", "face.png"}, "出力 \"face.png\" の拡張子 .png は別の形式のものです。build が書き出すのは .scl か .quorvane です"},
        {{"preview", "face.quorvane"},
         "出力 \"face.quorvane\" の拡張子 .quorvane は別の形式のものです。preview が書き出すのは .png です"},
    };
    for (const auto& c : cases) {
        const CliResult r = RunBuiltTool({"LANG=ja_JP.UTF-8"}, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, kPrefix + c.message + "\n詳しくは 'quorvane-cli --help' を見てください。\n");
    }
}

// A file without write permission is kept (also for root, who may write anyway: no one has a
// write bit) and named; --force replaces it and keeps its permissions.
TEST(CliReadOnly, RefusedUnlessForcedForEveryCommandThatWrites) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits (chmod 0444, kept through --force)";
#else
    ScratchDir dir;
    WriteSolidBmp(dir / "bg.bmp", 6, 4, 0x336699);
    const Bytes old = {'o', 'l', 'd'};
    struct Case {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"png", dir / "bg.bmp", dir / "o.png"}, dir / "o.png"},
        {{"build", dir / "o.scl"}, dir / "o.scl"},
        {{"preview", dir / "p.png"}, dir / "p.png"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        WriteFile(c.output, old);
        ASSERT_EQ(::chmod(c.output.c_str(), 0444), 0);
        const CliResult refused = RunTool(c.args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, kPrefix + "The file " + FullPathName(c.output) + " is read-only.\n");
        EXPECT_EQ(ReadFile(c.output), old);
        c.args.push_back("--force");
        const CliResult forced = RunTool(c.args);
        EXPECT_EQ(forced.status, 0) << forced.err;
        EXPECT_NE(ReadFile(c.output), old);
        struct stat st {};
        ASSERT_EQ(::stat(c.output.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
    }
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"bg.bmp", "o.png", "o.scl", "p.png"}));
#endif
}

// A write that fails (here past the file-size limit, as a full disk fails) is said the same way
// by every command: the file and the system's reason, exit status 1, and no temporary is left.
TEST(CliWriteFailure, NamesTheFileAndTheReasonForEveryCommand) {
#ifdef _WIN32
    GTEST_SKIP() << "the failing write comes from the POSIX file-size limit (RLIMIT_FSIZE)";
#else
    ScratchDir dir;
    // Noise, so that every output made of it is larger than the limit.
    uint32_t seed = 1;
    WriteFile(dir / "bg.bmp", MakeBmp(240, 320, 24, [&seed](int32_t, int32_t) {
                  seed = seed * 1103515245u + 12345u;
                  return TColor{(seed >> 8) & 0xFFFFFF};
              }));
    WriteFile(dir / "old.png", {'o', 'l', 'd'});
    ASSERT_EQ(RunTool({"build", dir / "in.scl", "--background", dir / "bg.bmp"}).status, 0);
    fs::create_directory(dir.Path() / "set");
    const std::string tooLarge = ": the file is too large.\n";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"png", dir / "bg.bmp", dir / "old.png"}, "Cannot create the file " + FullPathName(dir / "old.png") + tooLarge},
        {{"build", dir / "o.scl", "--from", dir / "in.scl"},
         "Cannot write the file " + FullPathName(dir / "o.scl") + tooLarge},
        {{"preview", dir / "p.png", "--background", dir / "bg.bmp"},
         "Cannot create the file " + FullPathName(dir / "p.png") + tooLarge},
        {{"extract", dir / "in.scl", dir / "set"},
         "Cannot create the file " + FullPathName(dir / "set/background.bmp") + tooLarge},
    };
    const std::map<std::string, Bytes> before = Contents(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliResult r = RunLimited(c.args, 1024);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, kPrefix + c.message);
        EXPECT_EQ(Contents(dir.Path()), before);
        EXPECT_TRUE(fs::is_empty(dir.Path() / "set"));
    }
#endif
}

// An extract that fails removes the folders it made (here two levels), on a full disk as on
// the file-size limit, and keeps a folder that was there.
TEST(CliWriteFailure, ExtractRemovesTheFoldersItMadeWhenItFails) {
#ifdef _WIN32
    GTEST_SKIP() << "the failing write comes from the POSIX file-size limit (RLIMIT_FSIZE)";
#else
    ScratchDir dir;
    ASSERT_EQ(RunTool({"build", dir / "in.scl", "--background", std::string(QV_SOURCE_DIR) + "/samples/night/background.bmp"}).status, 0);
    const CliResult made = RunLimited({"extract", dir / "in.scl", dir / "new/set"}, 1024);
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.err.find("the file is too large"), std::string::npos) << made.err;
    EXPECT_FALSE(fs::exists(dir.Path() / "new"));
    fs::create_directory(dir.Path() / "kept");
    EXPECT_EQ(RunLimited({"extract", dir / "in.scl", dir / "kept"}, 1024).status, 1);
    EXPECT_TRUE(fs::is_directory(dir.Path() / "kept"));
    EXPECT_TRUE(fs::is_empty(dir.Path() / "kept"));
    // A disk that is full: a tmpfs of 64 KB where one can be mounted (as root).
    const fs::path disk = dir.Path() / "disk";
    fs::create_directory(disk);
    if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=64k tmpfs '" + disk.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here; the file-size limit stood for a full disk";
    const CliResult full = RunTool({"extract", dir / "in.scl", (disk / "faces/night").string()});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("there is no space left on the device"), std::string::npos) << full.err;
    EXPECT_TRUE(fs::is_empty(disk));
    EXPECT_EQ(std::system(("umount '" + disk.string() + "'").c_str()), 0);
#endif
}

// A journal planted in a folder (a line naming a file outside it) is never replayed: not by
// build --parts, which only reads the folder, nor by extract into it, which warns about it and
// still refuses what it refuses. The file outside keeps its bytes, and the warning says which
// line was left alone.
TEST_F(ClockFiles, APlantedJournalMovesNothingOutsideTheFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "the line names a POSIX path";
#else
    const fs::path set = dir.Path() / "a-set";
    const fs::path home = dir.Path() / "home";
    fs::create_directory(home);
    const Bytes notes = {'n', 'o', 't', 'e', 's'};
    WriteFile((home / "notes.txt").string(), notes);
    fs::create_directory(set / "payload");
    WriteFile((set / "payload/x").string(), {'x'});
    const std::string line = "payload/../home/notes.txt";
    const std::string journal = (set / ".quorvane-set.77.journal").string();
    WriteFile(journal, [&] { Bytes b(line.begin(), line.end()); b.push_back('\n'); return b; }());
    const std::string warning = kPrefix + "warning: The set journal " + journal + " names \"" + line +
                                "\", which is no file of its set: it was left alone.\n";
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"build", dir / "again.scl", "--parts", set.string()}, 0},
        {{"build", dir / "strict.scl", "--strict", "--parts", set.string()}, 1},
        {{"extract", dir / "b.scl", set.string()}, 1},  // refused: the parts are there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        const CliResult r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.substr(0, warning.size()), warning);
        EXPECT_EQ(ReadFile((home / "notes.txt").string()), notes);
        EXPECT_TRUE(fs::is_directory(set / "payload"));
    }
    // The writer's lock of the refused extract removed the journal it did not follow; the next
    // extract writes its set without a word.
    EXPECT_FALSE(fs::exists(journal));
    const CliResult forced = RunTool({"extract", "--force", dir / "b.scl", set.string()});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.err, "");
    EXPECT_EQ(ReadFile((home / "notes.txt").string()), notes);
    EXPECT_EQ(ReadFile((set / "background.bmp").string()), setB["background.bmp"]);
#endif
}

// A failure while the sixth part is written leaves the five new parts unrenamed: the folder
// holds the old set whole, and no temporary.
TEST_F(ClockFiles, ExtractFailingAtTheLastPartKeepsTheOldSetWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "the failing write comes from the POSIX file-size limit (RLIMIT_FSIZE)";
#else
    const fs::path set = dir.Path() / "set";
    ASSERT_EQ(RunTool({"extract", dir / "b.scl", set.string()}).status, 0);
    // The small parts fit under the limit; the 800 x 8 weekday strip does not.
    const CliResult r = RunLimited({"extract", "--force", dir / "a.scl", set.string()}, 10000);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kPrefix + "Cannot create the file " + FullPathName(set / "weekday.bmp") +
                         ": the file is too large.\n");
    EXPECT_EQ(Contents(set), setB);
    ASSERT_EQ(RunTool({"extract", "--force", dir / "a.scl", set.string()}).status, 0);
    EXPECT_EQ(Contents(set), setA);
#endif
}

// Two extracts into one folder at once: the folder holds one whole set afterwards, 20 times out of 20.
TEST_F(ClockFiles, TwoExtractsAtOnceLeaveOneWholeSet) {
    const std::string set = dir / "set";
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        StartedProgram a = StartBuiltTool({"extract", "--force", dir / "a.scl", set});
        StartedProgram b = StartBuiltTool({"extract", "--force", dir / "b.scl", set});
        const CliResult ra = a.Finish();
        const CliResult rb = b.Finish();
        EXPECT_EQ(ra.status, 0) << ra.err;
        EXPECT_EQ(rb.status, 0) << rb.err;
        const std::map<std::string, Bytes> now = Contents(set);
        EXPECT_TRUE(now == setA || now == setB);
    }
}

// A symbolic link at a part's name is refused as any existing name without --force and is
// replaced itself with it: the file it points to, outside the folder, never changes.
TEST_F(ClockFiles, ExtractNeverFollowsALinkAtAPartsName) {
#ifdef _WIN32
    GTEST_SKIP() << "a POSIX symbolic link at a part's name";
#else
    const fs::path set = dir.Path() / "set";
    fs::create_directory(set);
    const Bytes outside = {'k', 'e', 'e', 'p'};
    WriteFile(dir / "outside.bmp", outside);
    ASSERT_EQ(::symlink("../outside.bmp", (set / "time-colon.bmp").c_str()), 0);
    const CliResult refused = RunTool({"extract", dir / "a.scl", set.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("time-colon.bmp exists; give --force"), std::string::npos) << refused.err;
    const CliResult forced = RunTool({"extract", "--force", dir / "a.scl", set.string()});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadFile(dir / "outside.bmp"), outside);
    EXPECT_FALSE(fs::is_symlink(set / "time-colon.bmp"));
    EXPECT_EQ(Contents(set), setA);
#endif
}

// build --parts reads the folder as one set: while a writer of a set holds the folder's lock it
// waits, and goes on when the lock is released.
TEST_F(ClockFiles, BuildFromAPartsFolderWaitsForASetBeingWritten) {
    const std::string set = dir / "a-set";
    std::optional<TFolderLock> writing;
    writing.emplace(set);
    StartedProgram build = StartBuiltTool({"build", dir / "again.scl", "--parts", set});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(build.Running()) << "build did not wait";
    EXPECT_FALSE(fs::exists(dir.Path() / "again.scl"));
    writing.reset();
    const CliResult r = build.Finish();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir.Path() / "again.scl"));
}

}  // namespace
}  // namespace qv::test
