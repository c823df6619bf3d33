// The autosave's files: what each write puts on the disk for a face with a photo (the whole
// project once, then only the small entries while the pictures stay), the work read back after
// each, a small file that does not belong to the project beside it passed over, and a left
// autosave's two files moved together when it is adopted, set aside or discarded.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Sha256.h"
#include "project/Autosave.h"
#include "project/ProjectFile.h"
#include "tests/support/JpegEncode.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestFiles.h"

namespace qv::project {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

bool Exists(const std::string& name) { return fs::exists(fs::symlink_status(name)); }
uint64_t SizeOf(const std::string& name) { return Exists(name) ? fs::file_size(name) : 0; }

// The names of an archive's entries, in their order.
std::vector<std::string> Names(const Bytes& archive) {
    std::vector<std::string> names;
    for (const ProjectEntry& e : UnpackEntries(archive)) names.push_back(e.name);
    return names;
}

// A photo of noise, which JPEG does not make small: the picture dominates the project's bytes.
struct Photos {
    test::ScratchDir dir;
    std::string first = dir / "first.jpg", second = dir / "second.jpg";
    Bytes firstBytes = test::EncodeJpeg(1200, 900, [](int32_t x, int32_t y) { return test::PatternPixel(x, y, 1); }, 95);
    Bytes secondBytes = test::EncodeJpeg(1200, 900, [](int32_t x, int32_t y) { return test::PatternPixel(x, y, 2); }, 95);
    Photos() {
        test::WriteFile(first, firstBytes);
        test::WriteFile(second, secondBytes);
    }
};

Project WithBackground(const std::string& photo, int32_t timeX) {
    Project p;
    p.design.LoadPart(Background, photo, import::FitMode::Cover);
    p.design.Time = {timeX, 40};
    return p;
}

// What a saved project of the work holds: how projects of two reads are compared (their
// pictures are told apart by identity, their bytes are not).
Bytes AsSaved(const Project& project) { return WriteProject(project); }

TEST(AutosaveFiles, AChangeOfLayoutWritesOnlyTheSmallEntries) {
    const Photos photos;
    const test::ScratchDir root;
    AutosaveWriter writer(root / "autosave");
    const std::string note = writer.Folder() + "/" + kAutosaveNoteFileName;
    enum class Writes { Whole, Small };
    const struct {
        const char* change;
        Project project;
        Writes writes;
    } steps[] = {
        {"the first write", WithBackground(photos.first, 10), Writes::Whole},
        {"the time moved", WithBackground(photos.first, 11), Writes::Small},
        {"the date moved", [&] { Project p = WithBackground(photos.first, 11); p.design.Date = {3, 4}; return p; }(), Writes::Small},
        {"another photo", WithBackground(photos.second, 11), Writes::Whole},
        {"the time moved again", WithBackground(photos.second, 12), Writes::Small},
    };
    Bytes whole;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        const uint64_t before = writer.BytesWritten();
        writer.Write(step.project);
        writer.Wait();
        const uint64_t written = writer.BytesWritten() - before;
        const Bytes picture = step.project.design.Part(Background).source.bytes ? *step.project.design.Part(Background).source.bytes : Bytes();
        if (step.writes == Writes::Whole) {
            whole = test::ReadFile(writer.FileName());
            EXPECT_EQ(whole, WriteProject(step.project, PicturePacking::StoreCompressed));
            EXPECT_FALSE(Exists(writer.SmallFileName()));
            EXPECT_EQ(written, whole.size() + SizeOf(note));
            EXPECT_GT(written, picture.size());
        } else {
            EXPECT_EQ(test::ReadFile(writer.FileName()), whole) << "the project stays as it was";
            const Bytes small = test::ReadFile(writer.SmallFileName());
            EXPECT_EQ(written, small.size() + SizeOf(note));
            EXPECT_EQ(Names(small), (std::vector<std::string>{"base", "face.json", "thumbnail.png"}));
            const std::vector<ProjectEntry> entries = UnpackEntries(small);
            EXPECT_EQ(std::string(entries[0].bytes->begin(), entries[0].bytes->end()), Sha256Hex(whole));
            // The thumbnail is most of it: 240 x 320 pixels of the noise, which PNG does not
            // make small either.
            EXPECT_LT(written * 4, picture.size()) << written << " bytes";
        }
        EXPECT_EQ(AsSaved(OpenAutosave(writer.Folder())), AsSaved(step.project));
    }
    writer.Remove();
    EXPECT_FALSE(Exists(writer.FileName()));
    EXPECT_FALSE(Exists(writer.SmallFileName()));
    // After a removal (the work saved) the next write is whole again.
    writer.Write(steps[1].project);
    writer.Wait();
    EXPECT_EQ(test::ReadFile(writer.FileName()), WriteProject(steps[1].project, PicturePacking::StoreCompressed));
    EXPECT_FALSE(Exists(writer.SmallFileName()));
    writer.Remove();
}

// A small file that does not name the project beside it, or cannot be read, is passed over:
// the project alone is the work, whole though older.
TEST(AutosaveFiles, ASmallFileThatDoesNotBelongFallsBackToTheProject) {
    const Photos photos;
    const test::ScratchDir root;
    AutosaveWriter writer(root / "autosave");
    const Project atThePhoto = WithBackground(photos.first, 10);
    const Project moved = WithBackground(photos.first, 30);
    writer.Write(atThePhoto);
    writer.Wait();
    writer.Write(moved);
    writer.Wait();
    const std::string folder = writer.Folder();
    const Bytes whole = test::ReadFile(writer.FileName()), small = test::ReadFile(writer.SmallFileName());
    ASSERT_EQ(AsSaved(OpenAutosave(folder)), AsSaved(moved));

    const auto rebuilt = [&small](const std::function<void(std::vector<ProjectEntry>&)>& change) {
        std::vector<ProjectEntry> entries = UnpackEntries(small);
        change(entries);
        return PackEntries(entries);
    };
    const auto text = [](const std::string& s) { return std::make_shared<const Bytes>(s.begin(), s.end()); };
    const Project other = WithBackground(photos.second, 50);
    const struct {
        const char* label;
        Bytes project, small;
        const Project& expected;
    } cases[] = {
        // A kill after a new project was in place and before the old small file was taken away.
        {"another project beside it", WriteProject(other, PicturePacking::StoreCompressed), small, other},
        {"cut short", whole, Bytes(small.begin(), small.begin() + static_cast<std::ptrdiff_t>(small.size() / 2)), atThePhoto},
        {"no archive", whole, Bytes(200, 'x'), atThePhoto},
        {"no name of a project", whole, rebuilt([](std::vector<ProjectEntry>& e) { e.erase(e.begin()); }), atThePhoto},
        {"the name of another", whole, rebuilt([&](std::vector<ProjectEntry>& e) { e[0].bytes = text(std::string(64, '0')); }), atThePhoto},
        {"its description damaged", whole, rebuilt([&](std::vector<ProjectEntry>& e) { e[1].bytes = text("{\"format\": "); }), atThePhoto},
        {"the small file itself", whole, small, moved},
    };
    for (const auto& c : cases) {
        test::WriteFile(writer.FileName(), c.project);
        test::WriteFile(writer.SmallFileName(), c.small);
        EXPECT_EQ(AsSaved(OpenAutosave(folder)), AsSaved(c.expected)) << c.label;
    }
    // A damaged project is refused whatever the small file holds, naming the project.
    test::WriteFile(writer.FileName(), Bytes{'P', 'K', 3, 4, 0, 0, 9, 9});
    try {
        OpenAutosave(folder);
        ADD_FAILURE() << "a damaged project was read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Data().file, FullPathName(writer.FileName()));
    }
    writer.Remove();
}

// A gone editor's project and small file: offered as one work, adopted together (the left
// folder goes), set aside together when the project cannot be read, discarded together.
TEST(AutosaveFiles, ALeftAutosaveMovesWithItsSmallFile) {
    const Photos photos;
    const test::ScratchDir scratch;
    const std::string root = scratch / "autosave";
    const Project moved = WithBackground(photos.first, 30);
    const auto leave = [&](const Project& last) {
        AutosaveWriter gone(root);
        gone.Write(WithBackground(photos.first, 10));
        gone.Write(last);  // may replace the first before it is begun: then written whole
        gone.Wait();
        gone.Write(WithBackground(photos.first, 20));
        gone.Wait();
        gone.Write(last);
        gone.Wait();
        EXPECT_TRUE(Exists(gone.SmallFileName()));
        return gone.Folder();
    };
    const std::string first = leave(moved);
    AutosaveWriter writer(root);
    std::vector<LeftAutosave> left = ClaimLeftAutosaves(root);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].folder, first);
    EXPECT_EQ(left[0].smallFile, first + "/" + kAutosaveSmallFileName);
    EXPECT_EQ(AsSaved(OpenAutosave(left[0].folder)), AsSaved(moved));
    writer.Adopt(left[0]);
    EXPECT_FALSE(Exists(first));
    EXPECT_TRUE(Exists(writer.SmallFileName()));
    EXPECT_EQ(AsSaved(OpenAutosave(writer.Folder())), AsSaved(moved));
    // The adopted project's pictures are not known to the writer: its next write is whole.
    writer.Write(WithBackground(photos.first, 31));
    writer.Wait();
    EXPECT_FALSE(Exists(writer.SmallFileName()));
    EXPECT_EQ(AsSaved(OpenAutosave(writer.Folder())), AsSaved(WithBackground(photos.first, 31)));

    const std::string damaged = leave(moved);
    const Bytes small = test::ReadFile(damaged + "/" + kAutosaveSmallFileName);
    test::WriteFile(damaged + "/" + kAutosaveFileName, Bytes{'P', 'K', 3, 4});
    left = ClaimLeftAutosaves(root);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_ANY_THROW(OpenAutosave(left[0].folder));
    EXPECT_EQ(SetAsideLeftAutosave(left[0]), damaged + "/" + kDamagedAutosaveFileName);
    EXPECT_EQ(test::ReadFile(damaged + "/" + kDamagedSmallFileName), small);
    EXPECT_FALSE(Exists(damaged + "/" + kAutosaveSmallFileName));
    EXPECT_TRUE(ClaimLeftAutosaves(root).empty());

    const std::string discarded = leave(moved);
    left = ClaimLeftAutosaves(root);
    ASSERT_EQ(left.size(), 1u);
    DiscardLeftAutosave(left[0]);
    EXPECT_FALSE(Exists(discarded));
    writer.Remove();
}

}  // namespace
}  // namespace qv::project
