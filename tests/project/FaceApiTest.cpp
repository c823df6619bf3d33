// The C interface that the page calls (project/FaceApi.h), run natively: the same faces as the
// desktop's paths give, the history, failures kept as data, the preview's pixels.
#include "project/FaceApi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/ClockFile.h"
#include "clock/FaceRecipe.h"
#include "clock/FaceStyle.h"
#include "clock/Preview.h"
#include "platform/Exceptions.h"
#include "platform/Json.h"
#include "project/ProjectFile.h"
#include "tests/support/FontLookupRelease.h"
#include "tests/support/JpegEncode.h"
#include "tests/support/PngDecode.h"
#include "tests/support/TestFiles.h"

namespace qv::project {
namespace {

using Bytes = std::vector<uint8_t>;
using Face = std::unique_ptr<qv_face, decltype(&qv_face_free)>;

// The deleter is part of the pointer's type, so the handle is freed even where an ASSERT leaves a
// test early.
Face NewFace(bool japanese = false) { return Face(qv_face_new(japanese ? 1 : 0), &qv_face_free); }

// Copies the bytes out of the handle. A describe leaves its text where an export leaves its bytes,
// so what a test needs later has to be copied before the next call that gives a result.
Bytes Result(const Face& face) {
    return Bytes(qv_face_result(face.get()), qv_face_result(face.get()) + qv_face_result_size(face.get()));
}

// Goes through the same result as the exports: calling this replaces whatever an earlier call left
// in the handle, so take an export's bytes first.
json::Value Described(const Face& face) {
    EXPECT_EQ(qv_face_describe(face.get()), 1);
    const Bytes text = Result(face);
    return json::Parse(std::string(text.begin(), text.end()));
}

// A photo with detail: 400 x 300, larger than the screen, so that it is fitted.
Bytes Photo() {
    // Red runs from 0 at the left to 399 * 255 / 400 = 254 at the right and blue from 0 to 254
    // downwards, while x ^ y gives green a change at nearly every pixel.
    return test::EncodeJpeg(400, 300, [](int32_t x, int32_t y) {
        return RGB(static_cast<uint8_t>(x * 255 / 400), static_cast<uint8_t>((x ^ y) & 0xFF), static_cast<uint8_t>(y * 255 / 300));
    }, 90);
}

TEST(FaceApi, APhotoMakesTheFaceTheDesktopMakesFromItsFile) {
    const test::FontLookupRelease fonts;
    // Both settings are run because the language is given only to qv_face_new, yet it has to reach
    // the style that opening the photo builds.
    for (const bool japanese : {false, true}) {
        const Bytes photo = Photo();
        const test::ScratchDir dir;
        const std::string file = (dir.Path() / "photo.jpg").string();
        test::WriteFile(file, photo);
        // The window's way, from the file.
        const ClockDesign expected = FaceFromPhoto(
            PhotoBackground(file), StartingStyle(ClockDesign(), japanese ? WeekdayNames::Japanese : WeekdayNames::EnglishUpper));

        const Face face = NewFace(japanese);
        ASSERT_EQ(qv_face_open(face.get(), "photo.jpg", photo.data(), photo.size()), 1);
        // The name given here goes into the clock file's bytes, so it must be the one passed to
        // BuildClockFile below; another name would make equal faces differ.
        ASSERT_EQ(qv_face_export_clock(face.get(), "photo.scl"), 1);
        EXPECT_EQ(Result(face), BuildClockFile(expected, "photo.scl")) << "japanese " << japanese;
        // A project of it opens again to the same clock file.
        ASSERT_EQ(qv_face_export_project(face.get(), 1), 1);
        // Copied once and used for two other handles below; the exports and describes in between
        // do not touch it.
        const Bytes project = Result(face);
        // Made without the Japanese flag in both rounds, so Japanese weekday names in the clock
        // file exported from it can only have come from the project's bytes.
        const Face reopened = NewFace();
        ASSERT_EQ(qv_face_open(reopened.get(), "photo.quorvane", project.data(), project.size()), 1);
        EXPECT_FALSE(Described(reopened).Find("modified")->AsBool());
        ASSERT_EQ(qv_face_export_clock(reopened.get(), "photo.scl"), 1);
        EXPECT_EQ(Result(reopened), BuildClockFile(expected, "photo.scl"));
        // Restored from an autosave, the same bytes are unsaved work.
        const Face restored = NewFace();
        // Takes bytes without a file name, unlike an open. The clock file must be the same as
        // after an open, and only the modified mark differs.
        ASSERT_EQ(qv_face_restore(restored.get(), project.data(), project.size()), 1);
        EXPECT_TRUE(Described(restored).Find("modified")->AsBool());
        ASSERT_EQ(qv_face_export_clock(restored.get(), "photo.scl"), 1);
        EXPECT_EQ(Result(restored), BuildClockFile(expected, "photo.scl"));
    }
}

// The history is followed by number of steps: the photo is the first, the three moves together the
// second. Two undos therefore reach the fresh face and a third has nothing to do; two redos bring
// back both and a third has nothing to do.
TEST(FaceApi, ADragIsOneStepThatUndoesAndRedoes) {
    const test::FontLookupRelease fonts;
    const Bytes photo = Photo();
    const Face face = NewFace();
    const json::Value fresh = Described(face);
    EXPECT_FALSE(fresh.Find("modified")->AsBool());
    ASSERT_EQ(qv_face_open(face.get(), "photo.jpg", photo.data(), photo.size()), 1);
    const json::Value opened = Described(face);
    // The face from the photo is a step of its own, as in the window.
    EXPECT_TRUE(opened.Find("canUndo")->AsBool());
    // Without "continues" a change starts a step of its own; the next two carry it and join that
    // step. The time goes 10,20 to 11,21 to 12,22, and one undo has to skip the two values in
    // between.
    ASSERT_EQ(qv_face_change(face.get(), R"({"time":{"x":10,"y":20}})"), 1);
    ASSERT_EQ(qv_face_change(face.get(), R"({"time":{"x":11,"y":21},"continues":true})"), 1);
    ASSERT_EQ(qv_face_change(face.get(), R"({"time":{"x":12,"y":22},"continues":true})"), 1);
    EXPECT_EQ(json::Write(*Described(face).Find("time")), R"({"x":12,"y":22})");
    ASSERT_EQ(qv_face_undo(face.get()), 1);
    EXPECT_EQ(*Described(face).Find("time"), *opened.Find("time")) << "the drag was one step";
    ASSERT_EQ(qv_face_undo(face.get()), 1);
    const json::Value undone = Described(face);
    EXPECT_EQ(*undone.Find("parts"), *fresh.Find("parts")) << "the photo's step takes back the face before";
    EXPECT_FALSE(undone.Find("canUndo")->AsBool());
    // With nothing to undo the call answers 0, and redo does the same below once the last step is
    // reached.
    EXPECT_EQ(qv_face_undo(face.get()), 0);
    ASSERT_EQ(qv_face_redo(face.get()), 1);
    ASSERT_EQ(qv_face_redo(face.get()), 1);
    EXPECT_EQ(json::Write(*Described(face).Find("time")), R"({"x":12,"y":22})");
    EXPECT_EQ(qv_face_redo(face.get()), 0);
    // A drag that comes back where it started leaves no step: undo takes back the one before.
    const std::string date = json::Write(*Described(face).Find("date"));
    // Starts a step at 5,5; the next change continues it back to the date noted above, so the step
    // vanishes. Had it stayed, the undo would only move the date and the time would still be
    // 12,22, which the check on the time would show.
    ASSERT_EQ(qv_face_change(face.get(), R"({"date":{"x":5,"y":5}})"), 1);
    ASSERT_EQ(qv_face_change(face.get(), (R"({"continues":true,"date":)" + date + "}").c_str()), 1);
    ASSERT_EQ(qv_face_undo(face.get()), 1);
    EXPECT_EQ(*Described(face).Find("time"), *opened.Find("time"));
    EXPECT_EQ(json::Write(*Described(face).Find("date")), date);
    ASSERT_EQ(qv_face_redo(face.get()), 1);
    // An export marks the face saved, an autosave does not; a change after it is unsaved.
    EXPECT_TRUE(Described(face).Find("modified")->AsBool());
    // With 0 the bytes are made as for an autosave and the unsaved state stays; the two checks
    // around this line hold it to that.
    ASSERT_EQ(qv_face_export_project(face.get(), 0), 1);
    EXPECT_TRUE(Described(face).Find("modified")->AsBool());
    ASSERT_EQ(qv_face_export_clock(face.get(), "a.scl"), 1);
    EXPECT_FALSE(Described(face).Find("modified")->AsBool());
    ASSERT_EQ(qv_face_change(face.get(), R"({"template":"ink"})"), 1);
    EXPECT_TRUE(Described(face).Find("modified")->AsBool());
}

// All cases run one after the other on the same face, and each is compared with the one
// description taken before the first. A case that changed anything therefore fails at its own
// comparison.
TEST(FaceApi, AFailureIsKeptAsDataAndLeavesTheFaceAsItWas) {
    const test::FontLookupRelease fonts;
    const Bytes photo = Photo();
    const Face face = NewFace();
    ASSERT_EQ(qv_face_open(face.get(), "photo.jpg", photo.data(), photo.size()), 1);
    EXPECT_EQ(FaceFailure(face.get()), nullptr);
    const std::string before = json::Write(Described(face));
    struct Case {
        const char* name;  // the file opened, or none for a change
        std::string bytes;  // the file's bytes, or the change
    };
    // The two binary cases give their lengths, 20 and 16, because they hold zero bytes: built from
    // the literal alone, the string would end at the first of them. The PNG stops right after the
    // name of its IHDR chunk, before the 13 bytes of data that the chunk announces.
    const Case cases[] = {
        {"broken.scl", std::string("SANYO-DLDATA\0\0\0\x14junk", 20)},
        {"cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"empty.quorvane", ""},
        {nullptr, "not json"},
        {nullptr, R"({"template":"no-such-template"})"},
        {nullptr, R"({"key":{"colour":"XYZ"}})"},
        {nullptr, R"({"style":{"font":""}})"},
    };
    for (const Case& c : cases) {
        const Bytes bytes(c.bytes.begin(), c.bytes.end());
        const int ok = c.name != nullptr ? qv_face_open(face.get(), c.name, bytes.data(), bytes.size())
                                         : qv_face_change(face.get(), c.bytes.c_str());
        EXPECT_EQ(ok, 0) << c.bytes;
        // Has to stop the test, as rethrowing a null exception pointer is undefined.
        ASSERT_NE(FaceFailure(face.get()), nullptr);
        // Only the program's own Exception is caught. A failure kept as another type leaves the
        // test body and fails it, so the type is checked as well.
        try {
            std::rethrow_exception(FaceFailure(face.get()));
        } catch (const Exception& e) {
            // A file's failure names the file it came with.
            if (c.name != nullptr) {
                EXPECT_EQ(e.Data().file, c.name);
            }
        }
        EXPECT_EQ(json::Write(Described(face)), before) << c.bytes;
    }
}

TEST(FaceApi, ThePreviewIsTheHandsetPictureAsRgba) {
    const test::FontLookupRelease fonts;
    const Bytes photo = Photo();
    const Face face = NewFace();
    ASSERT_EQ(qv_face_open(face.get(), "photo.jpg", photo.data(), photo.size()), 1);
    ASSERT_EQ(qv_face_export_project(face.get(), 1), 1);
    // Gets the design behind the handle by way of its project bytes, so that the expected picture
    // can be drawn by PreviewPng without the C interface.
    const ClockDesign design = ReadProject(Result(face)).design;
    // Five zeros ask for the sample time instead of a date; the second pair is a real date and
    // time, 2027-01-05 23:59.
    for (const auto& [at, time] : {std::pair{std::vector<int32_t>{0, 0, 0, 0, 0}, kSampleTime},
                                   std::pair{std::vector<int32_t>{2027, 1, 5, 23, 59}, PreviewTimeAt(2027, 1, 5, 23, 59)}}) {
        ASSERT_EQ(qv_face_preview(face.get(), at[0], at[1], at[2], at[3], at[4]), 1);
        const Bytes rgba = Result(face);
        const test::DecodedPng expected = test::DecodePng(PreviewPng(design, time));
        ASSERT_TRUE(expected.ok);
        // 240 * 320 * 4 = 307200 bytes. Checked before the loop, which indexes up to the last of
        // them.
        ASSERT_EQ(rgba.size(), size_t{240} * 320 * 4);
        // The expected picture has three bytes a pixel and the result four: pixel 1 is bytes 3 to
        // 5 there and 4 to 6 here, with byte 7 the opaque alpha. ASSERT ends at the first
        // difference instead of reporting up to 76800 pixels.
        for (size_t i = 0; i < size_t{240} * 320; ++i) {
            ASSERT_EQ(rgba[4 * i + 0], expected.rgb[3 * i + 0]) << "pixel " << i;
            ASSERT_EQ(rgba[4 * i + 1], expected.rgb[3 * i + 1]) << "pixel " << i;
            ASSERT_EQ(rgba[4 * i + 2], expected.rgb[3 * i + 2]) << "pixel " << i;
            ASSERT_EQ(rgba[4 * i + 3], 0xFF);
        }
    }
}

TEST(FaceApi, ADragNearTheCentreSnapsToTheCentreLine) {
    const test::FontLookupRelease fonts;
    const Bytes photo = Photo();
    const Face face = NewFace();
    ASSERT_EQ(qv_face_open(face.get(), "photo.jpg", photo.data(), photo.size()), 1);
    // Far from every line first, then 2 px beside the centre: the travel takes it onto it.
    ASSERT_EQ(qv_face_change(face.get(), R"({"time":{"x":3,"y":150},"date":{"x":3,"y":300}})"), 1);
    // Copied, not bound by reference: the description is a temporary that is gone at the end of
    // this line. The reference to "time" below is good because it points into this copy.
    const json::Value areas = *Described(face).Find("areas");
    const json::Value& time = *areas.Find("time");
    const int64_t width = time.Items()[2].AsInteger() - time.Items()[0].AsInteger();
    const int64_t left = time.Items()[0].AsInteger();
    // The travel that would centre the area, plus 2. With a left edge of 3 and a width of 100 it
    // is 120 - 50 - 3 + 2 = 69, and the snap should answer 67, as 3 + 67 + 50 = 120.
    const int32_t dx = static_cast<int32_t>(120 - width / 2 - left + 2);
    ASSERT_EQ(qv_face_snap(face.get(), "time", dx, 0), 1);
    const Bytes text = Result(face);
    const json::Value snap = json::Parse(std::string(text.begin(), text.end()));
    EXPECT_EQ(left + snap.Find("dx")->AsInteger() + width / 2, 120);
    // Exactly one guide: the 2 px were taken up by the centre line, and no line of the other axis
    // is reported.
    EXPECT_EQ(json::Write(*snap.Find("guides")), R"([{"axis":"x","position":120}])");
}

}  // namespace
}  // namespace qv::project
