// Reopening a clock file in the window: the button on the first page, the command line and a
// drop; the design it replaces, the question about unexported changes, and refusals.
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include "app/ColourField.h"
#include "app/Startup.h"
#include "clock/ClockFile.h"
#include "platform/Budgets.h"
#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

constexpr TColor kBlue = RGB(0, 0, 200);
constexpr TColor kMagenta = RGB(255, 0, 255);

// A test must call WriteNightFile before ExpectShowsNight: the first fills expectedPreview and
// fixes the window's clock, and the second reads both through the preview comparison. Until then
// expectedPreview is null.
class OpenClockTest : public WindowTest {
protected:
    // A clock file as the window would export it: a 60 x 50 background, digits of 2 x 4 in green
    // with a magenta key column, the time at 7,9 and the date at 31,44.
    std::string WriteNightFile() {
        ClockDesign design;
        design.LoadPart(Background, WriteBmp24("bg.bmp", 60, 50, [](int32_t, int32_t) { return kBlue; }));
        // The strip is 22 pixels wide, so it holds eleven cells of two columns. The even column of
        // a cell has its own green and the odd one is the key: x = 6 gives 20 * 3 = 60, x = 7
        // gives magenta. The largest value, 20 * 10 = 200, still fits the byte.
        design.LoadPart(TimeDigits, WriteBmp24("td.bmp", 22, 4, [](int32_t x, int32_t) {
                            return x % 2 == 0 ? RGB(0, static_cast<uint8_t>(20 * (x / 2)), 0) : kMagenta;
                        }));
        // Eight cells of three columns, each with its own red: x = 23 gives 30 * 7 = 210, within a
        // byte. A wrong cell would therefore show as a wrong colour in the preview.
        design.LoadPart(Weekday, WriteBmp24("wd.bmp", 24, 4, [](int32_t x, int32_t) {
                            return RGB(static_cast<uint8_t>(30 * (x / 3)), 0, 90);
                        }));
        // Of the pictures loaded above, only the digits' odd columns contain magenta, so the
        // background and the weekdays stay whole.
        ChooseTransparentColour(design, kMagenta);
        design.Time.x = 7;
        design.Time.y = 9;
        design.Date.x = 31;
        design.Date.y = 44;
        const std::string file = dir / "night.scl";
        WriteClockFile(design, file);
        // The reference is drawn from the design in memory, not from the written file, so a value
        // lost in writing or reading shows up as a differing pixel.
        expectedPreview = std::make_unique<TBitmap>();
        expectedPreview->SetPixelFormat(TPixelFormat::pf24bit);
        expectedPreview->SetSize(kScreenWidth, kScreenHeight);
        TBitmap swatch;
        swatch.SetSize(kSwatchSize, kSwatchSize);
        // The window shows the current time as it starts; its clock is set to one minute here.
        form->PlacementPage->Clock = [] { return QDateTime(QDate(2027, 1, 5), QTime(3, 7, 42)); };
        // The minute here must match the one set on the window's clock above. If only one of them
        // changes, the two previews show different times and the comparison fails.
        UpdatePreview(design, swatch, *expectedPreview, PreviewTimeAt(2027, 1, 5, 3, 7));
        return file;
    }
    // The ASSERT checks in here leave only this helper when they fail; the calling test goes on
    // after it.
    void ExpectShowsNight(const std::string& file) {
        EXPECT_EQ(form->Pages->currentWidget(), form->PlacementPage);
        EXPECT_EQ(OffsetLabels(), (std::vector<std::string>{"X : 7", "Y : 9", "X : 31", "Y : 44"}));
        EXPECT_EQ(form->Design().TransparentColor, kMagenta);
        EXPECT_EQ(SwatchPixel(12, 12), kMagenta);
        EXPECT_EQ(form->PartsPage->ColourField->Edit->text(), HexColour(kMagenta));
        // ASSERT stops at the first differing pixel and names it, where EXPECT would report each
        // one.
        for (int32_t y = 0; y < kScreenHeight; ++y) {
            for (int32_t x = 0; x < kScreenWidth; ++x) {
                ASSERT_EQ(PreviewPixel(x, y), expectedPreview->Canvas().GetPixel(x, y)) << x << "," << y;
            }
        }
        EXPECT_FALSE(form->IsModified());
        // Exported unchanged: the same bytes, and the save dialog proposes the opened file.
        const std::vector<uint8_t> original = ReadFile(file);
        // The second export goes to a directory of its own under the same file name, so it cannot
        // overwrite the file it is compared with.
        const std::string again = dir / "again" ;
        std::filesystem::create_directories(again);
        // The answer has to be queued before the click, because the export and its dialog have run
        // by the time mouseClick returns.
        dialogs.saveAnswers.push_back(again + "/night.scl");
        form->Pages->setCurrentWidget(form->ExportPage);
        QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);
        ASSERT_FALSE(dialogs.saveRequests.empty());
        EXPECT_EQ(QDir::toNativeSeparators(dialogs.saveRequests.back().proposedFile), QString::fromStdString(file));
        EXPECT_EQ(ReadFile(again + "/night.scl"), original);
    }
    std::unique_ptr<TBitmap> expectedPreview;
};

TEST_F(OpenClockTest, ButtonOnTheFirstPageOpensAFileAndShowsItOnThePlacementPage) {
    const std::string file = WriteNightFile();
    dialogs.openAnswers.push_back(file);
    QTest::mouseClick(form->TypePage->OpenButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0], (QStringList{U("プロジェクトと時計ファイル (*.quorvane *.scl)"),
                                                    U("Quorvane プロジェクト(*.quorvane)"), U("時計ファイル(*.scl)")}));
    EXPECT_TRUE(dialogs.errors.empty());
    ExpectShowsNight(file);
    EXPECT_TRUE(dialogs.exportWarnings.size() == 1u);  // parts never loaded in the file: 1 x 1 ones
}

TEST_F(OpenClockTest, FileOnTheCommandLineOpensWhenTheWindowRuns) {
    const std::string file = WriteNightFile();
    // The first argument is the program's name and never counts as a file. One that starts with a
    // dash is taken as an option, unless it follows "--".
    EXPECT_EQ(FileArgument({"quorvane"}), std::nullopt);
    EXPECT_EQ(FileArgument({"quorvane", "-reverse"}), std::nullopt);
    EXPECT_EQ(FileArgument({"quorvane", "--", "-odd.scl"}), std::optional<std::string>("-odd.scl"));
    OpenFileArgument(*form, {"quorvane", file});
    // QTRY_COMPARE keeps the event loop running until the page changes or the time is up, so the
    // file may also be opened later than the call itself.
    QTRY_COMPARE(form->Pages->currentWidget(), form->PlacementPage);
    EXPECT_TRUE(dialogs.errors.empty());
    ExpectShowsNight(file);
}

TEST_F(OpenClockTest, DroppedClockFileOpens) {
    const std::string file = WriteNightFile();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    // sendEvent delivers at once and does not take ownership, so the events and the mime data can
    // live on the stack.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    QTRY_COMPARE(form->Pages->currentWidget(), form->PlacementPage);
    ExpectShowsNight(file);

    // Pictures are not clock files: the window does not take them.
    QMimeData picture;
    picture.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "bg.bmp"))});
    QDragEnterEvent pictureEnter(QPoint(10, 10), Qt::CopyAction, &picture, Qt::LeftButton, Qt::NoModifier);
    // The flag is cleared first, so that it can be set afterwards only if something accepted the
    // event.
    pictureEnter.setAccepted(false);
    QApplication::sendEvent(form.get(), &pictureEnter);
    EXPECT_FALSE(pictureEnter.isAccepted());
}

TEST_F(OpenClockTest, FileThatCannotBeReadLeavesTheDesignAndSaysWhy) {
    const std::string good = WriteNightFile();
    std::vector<uint8_t> cut = ReadFile(good);
    // Ten bytes are cut from the end, so the file still begins like a good one and fails only for
    // being incomplete.
    cut.resize(cut.size() - 10);
#ifndef _WIN32
    // Mode 0600 lets the owner read and write, so the refusal cannot come from missing
    // permissions.
    const std::string fifo = dir / "pipe.scl";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
#endif
    const std::string huge = WriteText("huge.scl", "SANYO-DLDATA");
    // One byte over the limit, the smallest size that must be refused.
    std::filesystem::resize_file(huge, budget::kMaxInputBytes + 1);  // sparse: no disk used
    struct Case {
        std::string file;
        const char* reason;  // what the error box says after the file's name
    };
    std::vector<Case> cases = {
        {WriteFile("cut.scl", cut), "を読み込めません。"},
        {WriteText("text.scl", "not a clock"), "を読み込めません。"},
        {dir / "missing.scl", "を開けません。そのようなファイルやディレクトリはありません."},
        // Refused at once, without waiting for a writer or reading what is over the budget.
        {dir.Path().string(), "は読み込めるファイルではありません"},
        {huge, "バイトあり、入力の上限 268435456 バイトを超えます"},
    };
#ifndef _WIN32
    cases.push_back({fifo, "は読み込めるファイルではありません"});  // a pipe (POSIX)
#endif
    // The 3 differs from the 7 in the night file, so a value taken over from the cut file would be
    // noticed. ShowDesign brings the label into line with the design changed directly here.
    form->Document().DesignInPlace().Time.x = 3;
    form->ShowDesign();
    for (const Case& c : cases) {
        // Cleared in each round, so that the count of one below belongs to this file alone.
        dialogs.errors.clear();
        dialogs.openAnswers.push_back(c.file);
        QTest::mouseClick(form->TypePage->OpenButton, Qt::LeftButton);
        ASSERT_EQ(dialogs.errors.size(), 1u) << c.file;
        EXPECT_TRUE(dialogs.errors[0].text.contains(QString::fromStdString(c.file))) << dialogs.errors[0].text.toStdString();
        EXPECT_TRUE(dialogs.errors[0].text.contains(U(c.reason)));
        EXPECT_EQ(form->Design().Time.x, 3);
        EXPECT_EQ(form->PlacementPage->TimeXBox->text(), QStringLiteral("X : 3"));
        // A slot never loaded is 1 x 1, while the cut file's background is 60 wide: a partly
        // applied file would show here.
        EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 1);
        EXPECT_EQ(form->Pages->currentWidget(), form->TypePage);
    }
}

TEST_F(OpenClockTest, UnexportedChangesAreAskedAboutFirst) {
    const std::string file = WriteNightFile();
    // The background's width tells the designs apart: 4 for the edited one, 60 for the one in the
    // file.
    dialogs.openAnswers.push_back(WriteBmp24("p.bmp", 4, 4, [](int32_t, int32_t) { return kBlue; }));
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    ASSERT_TRUE(form->IsModified());

    dialogs.openAnswers.push_back(file);
    dialogs.unsavedAnswers.push_back(UnsavedChoice::Cancel);
    QTest::mouseClick(form->TypePage->OpenButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.unsavedQuestions.size(), 1u);
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 4);
    EXPECT_TRUE(form->IsModified());

    // The same file is queued again, so an answer left over from the cancelled round would make no
    // difference.
    dialogs.openAnswers.push_back(file);
    dialogs.unsavedAnswers.push_back(UnsavedChoice::Discard);
    QTest::mouseClick(form->TypePage->OpenButton, Qt::LeftButton);
    // The list is not cleared between the rounds: one question from the cancelled attempt and one
    // from this.
    EXPECT_EQ(dialogs.unsavedQuestions.size(), 2u);
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 60);
    EXPECT_FALSE(form->IsModified());
    // No steps of the replaced design are carried over to the opened one.
    EXPECT_EQ(form->Document().StepCount(), 0u);
}

}  // namespace
}  // namespace qv::test
