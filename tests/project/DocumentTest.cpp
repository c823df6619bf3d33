// The open document without a window: the history with gestures merged and the clean mark, the
// file names through open, save, save as and export (by name and as bytes), restored work, and
// the one notice every change sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "clock/PartLoader.h"
#include "platform/Exceptions.h"
#include "project/Document.h"
#include "project/ProjectFile.h"
#include "tests/support/TestFiles.h"

namespace qv::project {
namespace {

// The document's design with the time at x, y.
ClockDesign TimeAt(const Document& document, int32_t x, int32_t y) {
    ClockDesign moved = document.Design();
    moved.Time = {x, y};
    return moved;
}

// Every notice the document sends, in order.
struct Notices {
    std::vector<DocumentChange> seen;
    explicit Notices(Document& document) {
        document.Follow([this](DocumentChange change) { seen.push_back(change); });
    }
    std::vector<DocumentChange> Take() { return std::exchange(seen, {}); }
};

TEST(DocumentHistory, StepsGesturesUndoAndTheCleanMark) {
    Document doc;
    Notices notices(doc);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.Change(doc.Design())) << "no change, no step";
    EXPECT_TRUE(notices.Take().empty());

    // One gesture of three moves is one step.
    for (int32_t x : {1, 2, 3}) EXPECT_TRUE(doc.Change(TimeAt(doc, x, 0), 7));
    EXPECT_EQ(doc.StepCount(), 1u);
    EXPECT_EQ(notices.Take(), std::vector<DocumentChange>(3, DocumentChange::Design));
    EXPECT_TRUE(doc.IsModified());
    // Another gesture is a step of its own; one that comes back where it began leaves none.
    doc.Change(TimeAt(doc, 3, 5), 8);
    doc.Change(TimeAt(doc, 3, 0), 8);
    EXPECT_EQ(doc.StepCount(), 1u);
    EXPECT_EQ(doc.Design().Time, (Point{3, 0}));

    doc.Undo();
    EXPECT_EQ(doc.Design().Time, (Point{0, 0}));
    EXPECT_FALSE(doc.IsModified()) << "back at the start, which is clean";
    doc.Undo();  // nothing to undo
    EXPECT_EQ(doc.StepsDone(), 0u);
    doc.Redo();
    EXPECT_EQ(doc.Design().Time, (Point{3, 0}));
    EXPECT_EQ(notices.Take(), (std::vector<DocumentChange>(4, DocumentChange::Design)));

    // A move of the same gesture after the clean mark does not merge into the clean step.
    const test::ScratchDir dir;
    doc.Export(dir / "face.scl");
    EXPECT_EQ(notices.Take(), std::vector<DocumentChange>{DocumentChange::Marked});
    EXPECT_FALSE(doc.IsModified());
    doc.Change(TimeAt(doc, 4, 0), 7);
    EXPECT_EQ(doc.StepCount(), 2u);
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    EXPECT_FALSE(doc.IsModified());
    // A new step after an undo drops the undone ones; undoing it again is not clean when the
    // clean step went with them.
    doc.Undo();
    doc.Change(TimeAt(doc, 9, 9));
    EXPECT_EQ(doc.StepCount(), 1u);
    EXPECT_FALSE(doc.CanRedo());
    doc.Undo();
    EXPECT_TRUE(doc.IsModified());
}

// A step holds two design values: undo and redo give back exactly the design before and after
// (the same pictures, not copies of them).
TEST(DocumentHistory, StepsHoldDesignValues) {
    Document doc;
    const ClockDesign fresh = doc.Design();
    ClockDesign loaded = fresh;
    TBitmap strip;
    strip.SetSize(4, 2);
    loaded.LoadPart(Background, strip);
    loaded.LoadPart(TimeColon, strip);
    ChooseTransparentColour(loaded, RGB(255, 0, 0));
    doc.Change(loaded);
    doc.Change(TimeAt(doc, 3, 0), 7);
    const ClockDesign moved = doc.Design();
    doc.Undo();
    EXPECT_EQ(doc.Design(), loaded);
    doc.Undo();
    EXPECT_EQ(doc.Design(), fresh);
    EXPECT_EQ(doc.Design().Part(TimeColon).picture, fresh.Part(TimeColon).picture);
    doc.Redo();
    doc.Redo();
    EXPECT_EQ(doc.Design(), moved);
    EXPECT_EQ(doc.Design().Part(TimeColon).picture, loaded.Part(TimeColon).picture);
}

TEST(DocumentFiles, OpenSaveExportAndRestore) {
    const test::ScratchDir dir;
    ClockDesign face;
    face.Time = {12, 30};
    face.Date = {20, 90};
    const std::string clock = dir / "night.scl";
    WriteClockFile(face, clock);

    Document doc;
    Notices notices(doc);
    PreviewChoice at;
    at.mode = PreviewChoice::Mode::At;
    doc.SetPreview(at);
    doc.SetPreview(at);
    EXPECT_EQ(notices.Take(), std::vector<DocumentChange>{DocumentChange::Preview});
    EXPECT_FALSE(doc.IsModified()) << "the preview's choice is no step";

    // A clock file: an untitled document made from it; a project is proposed beside it.
    EXPECT_FALSE(doc.Open(clock));
    EXPECT_EQ(doc.Design().Time, face.Time);
    EXPECT_EQ(doc.ProjectFileName(), "");
    EXPECT_EQ(doc.ClockFileName(), clock);
    EXPECT_EQ(doc.ProposedProjectFile(), dir / "night.quorvane");
    EXPECT_EQ(doc.ProposedClockFile(), clock);
    EXPECT_EQ(doc.Preview(), at) << "a clock file has no preview choice of its own";
    EXPECT_EQ(notices.Take(), std::vector<DocumentChange>{DocumentChange::Replaced});

    // Save as: the project is the document's file, clean; Save writes it again.
    doc.Change(TimeAt(doc, 40, 50));
    const std::string project = dir / "night.quorvane";
    doc.SaveAs(project);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.ProjectFileName(), project);
    EXPECT_EQ(test::ReadFile(project), WriteProject(doc.AsProject()));
    doc.Change(TimeAt(doc, 41, 50));
    doc.Save();
    EXPECT_EQ(OpenProject(project).design.Time, (Point{41, 50}));
    EXPECT_EQ(test::ReadFile(project), WriteProject(doc.AsProject()));

    // Export: the clock file's bytes are the design's.
    const std::string exported = dir / "out.scl";
    doc.Change(TimeAt(doc, 42, 50));
    doc.Export(exported);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.ClockFileName(), exported);
    EXPECT_EQ(OpenClockFile(exported).Time, (Point{42, 50}));

    // A fresh document proposes the clock file beside nothing; after a save, one named after it.
    Document fresh;
    size_t missing = 0;  // the checks before an export: a fresh face lacks every part
    for (const DesignWarning& w : fresh.ExportChecks()) missing += w.kind == DesignWarningKind::PartNotLoaded;
    EXPECT_EQ(missing, 6u);
    EXPECT_EQ(fresh.ProposedClockFile(), "");
    EXPECT_EQ(fresh.ProposedProjectFile(), "");
    EXPECT_THROW(fresh.Save(), EAssertionFailed);
    fresh.SaveAs(dir / "a.b.quorvane");
    EXPECT_EQ(fresh.ProposedClockFile(), dir / "a.b.scl");

    // The project opened brings its preview choice; the history is gone, the document clean.
    notices.Take();
    Document reopened;
    EXPECT_TRUE(reopened.Open(project));
    EXPECT_EQ(WriteProject(reopened.AsProject()), test::ReadFile(project));
    EXPECT_EQ(reopened.StepCount(), 0u);
    EXPECT_FALSE(reopened.IsModified());

    // A file that cannot be read leaves the document as it was, and sends nothing.
    const Project before = doc.AsProject();
    test::WriteFile(dir / "bad.quorvane", {'P', 'K', 3, 4});
    EXPECT_ANY_THROW(doc.Open(dir / "bad.quorvane"));
    EXPECT_EQ(doc.AsProject(), before);
    EXPECT_EQ(doc.ClockFileName(), exported);
    EXPECT_TRUE(notices.Take().empty());

    // Restored work: untitled, no history, modified until saved.
    Project work = before;
    work.design.Date = {1, 2};
    doc.Restore(work);
    EXPECT_EQ(doc.AsProject(), work);
    EXPECT_EQ(doc.ProjectFileName(), "");
    EXPECT_EQ(doc.ClockFileName(), "");
    EXPECT_EQ(doc.StepCount(), 0u);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(notices.Take(), std::vector<DocumentChange>{DocumentChange::Replaced});
}

// Files as bytes: the same faces, names and clean mark as through files, with the bytes the
// file calls write.
TEST(DocumentFiles, BytesOpenSaveAndExportAsFilesDo) {
    const test::ScratchDir dir;
    ClockDesign face;
    face.Time = {12, 30};
    const std::string clock = dir / "night.scl";
    WriteClockFile(face, clock);

    Document fromFile, fromBytes;
    PreviewChoice at;
    at.mode = PreviewChoice::Mode::At;
    fromBytes.SetPreview(at);
    Notices notices(fromBytes);
    EXPECT_FALSE(fromFile.Open(clock));
    EXPECT_FALSE(fromBytes.OpenData("night.scl", test::ReadFile(clock)));
    EXPECT_EQ(fromBytes.Design().Time, face.Time);
    EXPECT_EQ(fromBytes.Preview(), at) << "a clock file has no preview choice of its own";
    EXPECT_EQ(fromBytes.ClockFileName(), "night.scl");
    EXPECT_EQ(fromBytes.Design().Part(Background).file, "") << "bytes from memory name no file";
    EXPECT_EQ(notices.Take(), std::vector<DocumentChange>{DocumentChange::Replaced});

    // A save's bytes are the project a save as writes; both are clean, the names as they were.
    fromFile.Change(TimeAt(fromFile, 40, 50));
    fromBytes.Change(TimeAt(fromBytes, 40, 50));
    fromBytes.SetPreview(fromFile.Preview());
    notices.Take();
    fromFile.SaveAs(dir / "night.quorvane");
    const std::vector<uint8_t> project = fromBytes.SaveData();
    EXPECT_EQ(project, test::ReadFile(dir / "night.quorvane"));
    EXPECT_FALSE(fromBytes.IsModified());
    EXPECT_EQ(fromBytes.ProjectFileName(), "");
    EXPECT_EQ(notices.Take(), std::vector<DocumentChange>{DocumentChange::Marked});

    // An export's bytes are the clock file an export writes, the inner name from the name given.
    fromFile.Change(TimeAt(fromFile, 41, 50));
    fromBytes.Change(TimeAt(fromBytes, 41, 50));
    fromFile.Export(dir / "out.scl");
    EXPECT_EQ(fromBytes.ExportData("out.scl"), test::ReadFile(dir / "out.scl"));
    EXPECT_FALSE(fromBytes.IsModified());
    EXPECT_EQ(fromBytes.ClockFileName(), "out.scl");

    // A project's bytes open as its file does, the name the document's file.
    Document reopened;
    EXPECT_TRUE(reopened.OpenData("night.quorvane", project));
    EXPECT_EQ(WriteProject(reopened.AsProject()), project);
    EXPECT_EQ(reopened.ProjectFileName(), "night.quorvane");
    EXPECT_FALSE(reopened.IsModified());

    // Bytes that are no face leave the document as it was, and send nothing.
    const Project before = fromBytes.AsProject();
    notices.Take();
    EXPECT_ANY_THROW(fromBytes.OpenData("bad.quorvane", {'P', 'K', 3, 4}));
    EXPECT_EQ(fromBytes.AsProject(), before);
    EXPECT_EQ(fromBytes.ClockFileName(), "out.scl");
    EXPECT_TRUE(notices.Take().empty());
}

// A face made anew is one step that undo takes back, in an untitled document.
TEST(DocumentFiles, AFaceMadeAnewIsOneUntitledStep) {
    const test::ScratchDir dir;
    Document doc;
    doc.Change(TimeAt(doc, 5, 5));
    doc.SaveAs(dir / "old.quorvane");
    ClockDesign made;
    made.Date = {7, 70};
    doc.StartAnew(made);
    EXPECT_EQ(doc.Design(), made);
    EXPECT_EQ(doc.ProjectFileName(), "");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.StepCount(), 2u);
    doc.Undo();
    EXPECT_EQ(doc.Design().Time, (Point{5, 5}));
    EXPECT_FALSE(doc.IsModified()) << "the face before, as it was saved";
}

}  // namespace
}  // namespace qv::project
