// The export page, the error box, the presenter link and the open-picture dialog's filter.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include <sys/stat.h>

#include "clock/ClockFile.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ByteOrder.h"

namespace qv::test {
namespace {

// The base set-up has to come first, because switching pages acts on the window the fixture holds.
// Page 3 is shown before each test, so the clicks below land on an export button that is on
// screen.
class WindowExportTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ShowPage(3);
    }
};

TEST_F(WindowExportTest, WritesTheClockFileChosenInTheSaveDialog) {
    // The pictures are put straight into the document's design, so no open dialog is asked and the
    // export is the only step under test. The 10 x 12 size comes back below as the numbers at
    // offsets 120 and 124.
    form->Document().DesignInPlace().LoadPart(Background, WriteBmp24("bg.bmp", 10, 12, [](int32_t x, int32_t y) {
                              return RGB(static_cast<uint8_t>(20 * x), static_cast<uint8_t>(20 * y),
                                         60);
                          }));
    form->Document().DesignInPlace().LoadPart(TimeDigits, WriteBmp24("digits.bmp", 22, 5, [](int32_t x, int32_t) {
                              return RGB(0, static_cast<uint8_t>(10 * x), 0);
                          }));
    form->Document().DesignInPlace().TransparentColor = RGB(255, 0, 255);
    const std::string file = dir / "night.scl";
    // Only the save dialog is scripted. Parts such as the colon stay unloaded here, yet the file
    // is written, so an export question with no scripted answer lets the export go on.
    dialogs.saveAnswers.push_back(file);

    QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);

    EXPECT_TRUE(dialogs.errors.empty());
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].nameFilters, QStringList{U("時計ファイル(*.scl)")});
    EXPECT_EQ(dialogs.saveRequests[0].defaultSuffix, QStringLiteral("scl"));

    const std::vector<uint8_t> bytes = ReadFile(file);
    size_t pngTotal = 0;
    // The slots nobody loaded count too: each still holds a 1 x 1 picture that is encoded into the
    // file, so leaving them out would make the total too small.
    for (int32_t slot = 0; slot < kPartSlotCount; ++slot)
        pngTotal += EncodePartAsPng(form->Design(), static_cast<PartSlot>(slot)).size();
    // 355 bytes are fixed and the rest is the encoded pictures. The number at offset 128 counts
    // from its own position to the end of the file: 355 - 128 = 227, plus the pictures. The length
    // is asserted before the bytes are indexed, so a short file stops the test here.
    ASSERT_EQ(bytes.size(), 355 + pngTotal);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "SANYO-DLDATA");
    // The name stored at offset 32 is the chosen file's name without its folder and extension.
    EXPECT_EQ(std::string(bytes.begin() + 32, bytes.begin() + 37), "night");
    EXPECT_EQ(BE32(bytes, 120), 10u);
    EXPECT_EQ(BE32(bytes, 124), 12u);
    EXPECT_EQ(BE32(bytes, 128), 227 + pngTotal);
    // Bytes 144 to 146 carry the transparent colour set above, one byte a channel.
    EXPECT_EQ(bytes[144], 255);
    EXPECT_EQ(bytes[145], 0);
    EXPECT_EQ(bytes[146], 255);

    // The command-line tool reads it back, where it was built.
    const QString cli = QString::fromUtf8(QV_BINARY_DIR) + QStringLiteral("/bin/quorvane-cli");
    // A build without the tool skips this part and the test still passes. The exit status is
    // checked beside the exit code because Qt gives the code a meaning only after a normal exit.
    if (QFileInfo::exists(cli)) {
        QProcess inspect;
        inspect.start(cli, {QStringLiteral("inspect"), QString::fromStdString(file)});
        ASSERT_TRUE(inspect.waitForFinished(30000));
        EXPECT_EQ(inspect.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(inspect.exitCode(), 0) << inspect.readAllStandardError().toStdString();
    }
}

// With no save answer scripted, the fake dialog reports a cancel. The empty folder listing also
// rules out a temporary file left behind.
TEST_F(WindowExportTest, CancelledSaveWritesNothing) {
    QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(dir.List().empty());
}

TEST_F(WindowExportTest, WriteFailureGoesToTheErrorBox) {
    // The parent folder is never created, so the write fails after the save dialog has been
    // answered.
    const std::string file = dir / "no-such-folder/night.scl";
    dialogs.saveAnswers.push_back(file);
    QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].caption, QStringLiteral("Quorvane"));
    EXPECT_TRUE(dialogs.errors[0].text.contains(QStringLiteral("night.scl")))
        << dialogs.errors[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)));
}

// Every box and dialog opens over the window: the scripted ones are asked with the window as
// their parent, and the real boxes take it as their parent, so that they stand over it.
TEST_F(WindowExportTest, BoxesAndDialogsOpenOverTheWindow) {
    dialogs.saveAnswers.push_back(dir / "no-such-folder/night.scl");
    QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);  // save dialog, error box
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);   // open dialog, cancelled
    // The move gives the design a change that is not saved; without it, closing would have nothing
    // to ask about. The question has no scripted answer, and the window stays open.
    form->MoveGroup(Group::Time, form->Design().Time, 1, 0, form->PlacementPage->NewGesture());
    EXPECT_FALSE(form->close());                                   // the unsaved-change question
    // Four is a lower bound, for the save dialog, the error box, the open dialog and the question.
    // Further boxes on the way are welcome, but must have the same parent.
    ASSERT_GE(dialogs.parents.size(), 4u);
    for (QWidget* parent : dialogs.parents) EXPECT_EQ(parent, form.get());

    QtDialogProvider real;
    QWidget* shownOver = nullptr;
    // The timer is set before the box is opened, because the call that opens it blocks until it is
    // closed. The timer fires inside the box's own event loop, notes the parent and closes the
    // box; otherwise the test would hang.
    QTimer::singleShot(0, form.get(), [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shownOver = box->parentWidget();
            box->close();
        }
    });
    real.ShowError(form.get(), QStringLiteral("Quorvane"), QStringLiteral("-"));
    EXPECT_EQ(shownOver, form.get());
    // Cleared so that the second check cannot pass on the parent noted for the first box.
    shownOver = nullptr;
    QTimer::singleShot(0, form.get(), [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shownOver = box->parentWidget();
            box->close();
        }
    });
    // Closing the box without pressing a button counts as Cancel, so dismissing it never discards
    // work.
    EXPECT_EQ(real.AskUnsavedChanges(form.get(), QStringLiteral("Quorvane"), QStringLiteral("-")), UnsavedChoice::Cancel);
    EXPECT_EQ(shownOver, form.get());
}

// The save dialog asked about replacing an existing file, not about one nobody may write: such a
// file stays as it is and the error box names it in the window's language.
TEST_F(WindowExportTest, ReadOnlyFileIsKeptAndNamedInTheErrorBox) {
    const std::vector<uint8_t> old = {1, 2, 3};
    const std::string file = WriteFile("kept.scl", old);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    dialogs.saveAnswers.push_back(file);
    QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].text, U("ファイル ") + QString::fromStdString(FullPathName(file)) + U(" は読み込み専用です."));
    EXPECT_EQ(ReadFile(file), old);
    // The listing shows that the refused export left no second file beside the kept one.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"kept.scl"});
}

// One row of the table: the text an exception carries, and the text the error box must show for
// it, both in UTF-8.
struct ErrorTextCase {
    const char* message;
    const char* shown;
};

// A full stop is added when the last byte sorts after "." (Japanese characters end in a byte
// of 0x80 or above).
const ErrorTextCase kErrorTexts[] = {
    {"TNkDIB.GetPixels: Bad DIB Type", "TNkDIB.GetPixels: Bad DIB Type."},
    {"Already ends.", "Already ends."},
    {"Exclaims!", "Exclaims!"},
    {"Ends in a digit 7", "Ends in a digit 7."},
    {"Ends in a slash /", "Ends in a slash /."},
    {"Ends in a hyphen -", "Ends in a hyphen -"},
    {"ストリームからの読み込みエラー", "ストリームからの読み込みエラー."},
    {"", ""},
};

// GoogleTest finds this by the argument's namespace and uses it to print the parameter. Without it
// a failure would show the raw bytes of two pointers instead of the message.
void PrintTo(const ErrorTextCase& c, std::ostream* out) {
    *out << '"' << c.message << '"';
}

class ErrorBoxTest : public WindowTest, public ::testing::WithParamInterface<ErrorTextCase> {};

TEST_P(ErrorBoxTest, ShowsTheMessageUnderTheApplicationTitle) {
    const ErrorTextCase& c = GetParam();
    // The text rule is tried on its own first, then through the window. For example "/" is 0x2F,
    // just above "." at 0x2E, and gets a stop, while "-" is 0x2D and gets none.
    EXPECT_EQ(ErrorBoxText(c.message), c.shown);
    // Both the platform's exception type and a standard one must be caught by the dispatcher and
    // give the same box. An empty message still opens a box, with empty text, so the count is two
    // for each row.
    form->Dispatch([&] { throw Exception(c.message); });
    form->Dispatch([&] { throw std::runtime_error(c.message); });
    ASSERT_EQ(dialogs.errors.size(), 2u);
    for (const FakeDialogs::Error& e : dialogs.errors) {
        EXPECT_EQ(e.caption, QStringLiteral("Quorvane"));
        EXPECT_EQ(e.text, U(c.shown));
    }
    // The program goes on: the window still answers its controls.
    ShowPage(3);
    QTest::mouseClick(form->ExportPage->Brellwick, Qt::LeftButton);
    EXPECT_EQ(dialogs.launches.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(AppErrorTexts, ErrorBoxTest, ::testing::ValuesIn(kErrorTexts));

TEST_F(WindowTest, LogoStartsTheBrowserOncePerClick) {
    ShowPage(3);
    QTest::mouseClick(form->ExportPage->Brellwick, Qt::LeftButton);
    QTest::mouseClick(form->ExportPage->Brellwick, Qt::LeftButton);
    QTest::mouseClick(form->ExportPage->BrellwickURL, Qt::LeftButton);
    QTest::mouseClick(form->ExportPage->Brellwick, Qt::RightButton);
    // Four clicks give two launches: only the left clicks on the logo count, not the one on the
    // address label nor the right click.
    ASSERT_EQ(dialogs.launches.size(), 2u);
    for (const FakeDialogs::Launch& launch : dialogs.launches) {
        EXPECT_EQ(launch.program, QStringLiteral("xdg-open"));
        EXPECT_EQ(launch.arguments, QStringList{QStringLiteral("http://www.quorvane.example/")});
    }
    EXPECT_EQ(form->ExportPage->BrellwickURL->text(), QStringLiteral("http://www.quorvane.example/"));
    EXPECT_TRUE(dialogs.errors.empty());
}

// ---- The open-picture dialog's filter ----

TEST_F(WindowTest, OpenPictureFilterListsTheFormatsThatLoad) {
    EXPECT_EQ(ToQtNameFilters(form->OpenPictureFilter),
              (QStringList{U("すべてのファイル (*.bmp *.dib *.png *.jpg *.jpeg *.gif *.tif *.tiff *.webp *.heic *.heif *.hif *.avif)"),
                           U("BMP 画像 (*.bmp *.dib)"), U("PNG 画像 (*.png)"), U("JPEG 画像 (*.jpg *.jpeg)"),
                           U("GIF 画像 (*.gif)"), U("TIFF 画像 (*.tif *.tiff)"), U("WebP 画像 (*.webp)"),
                           U("HEIF 画像 (*.heic *.heif *.hif)"), U("AVIF 画像 (*.avif)")}));
}

TEST(AppPictureFilterTest, BuildsFromAnyFormatList) {
    // The result is pairs of description and patterns, split by "|". The first pair joins the
    // extensions of all the formats, then each format follows in the order given.
    EXPECT_EQ(BuildPictureFilter({{"First", {"aaa", "aab"}}, {"Second", {"bbb"}}}),
              "すべてのファイル (*.aaa;*.aab;*.bbb)|*.aaa;*.aab;*.bbb|First (*.aaa;*.aab)|*.aaa;*.aab"
              "|Second (*.bbb)|*.bbb");
}

TEST(AppPictureFilterTest, ConvertsToQtNameFilters) {
    // A description that already names its patterns is kept, with ";" turned into a space; one
    // without them, such as "Text", gets its patterns added in brackets. An empty filter gives an
    // empty list, not one empty entry.
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"時計ファイル(*.scl)|*.scl", {U("時計ファイル(*.scl)")}},
        {"Pictures (*.a;*.b)|*.a;*.b|Text|*.txt", {U("Pictures (*.a *.b)"), U("Text (*.txt)")}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ToQtNameFilters(c.filter), c.expected) << c.filter;
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

class ExportWarningsTest : public WindowExportTest {
protected:
    // Writes a one-colour picture and returns its path. The export checks tried here depend on the
    // sizes, so the colour is the same throughout.
    std::string Solid(const char* name, int32_t width, int32_t height) {
        return WriteBmp24(name, width, height, [](int32_t, int32_t) { return RGB(0, 0, 200); });
    }
};

TEST_F(ExportWarningsTest, ListsWhatLooksWrongAndGoingBackWritesNothing) {
    form->Document().DesignInPlace().LoadPart(Background, Solid("bg.bmp", 100, 80));
    form->Document().DesignInPlace().LoadPart(TimeDigits, Solid("td.bmp", 23, 5));  // 11 glyphs of 2, 1 column left
    form->Document().DesignInPlace().LoadPart(Weekday, Solid("wd.bmp", 16, 5));
    form->Document().DesignInPlace().Date.x = 95;  // the weekday's 2 pixels end at 97; the slash is not loaded
    form->Document().DesignInPlace().Time.y = 78;  // 5 rows from 78 reach 83 > 80
    dialogs.exportAnswers.push_back(false);
    // This answer outlasts the first click: going back means the save dialog is never opened, so
    // the path is still queued when the second click needs it.
    dialogs.saveAnswers.push_back(dir / "night.scl");

    QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);

    ASSERT_EQ(dialogs.exportWarnings.size(), 1u);
    // The time spans 0 to 9: four digits of 23 / 11 = 2 pixels make 8, and the unloaded colon adds
    // its 1. The date gets no line for running over, since 97 is within 100.
    EXPECT_EQ(dialogs.exportWarnings[0],
              U("書き出す前に確認してください:\n\n"
                "・時間表示・： が読み込まれていません。1 x 1 の黒い画像のままです。\n"
                "・日付表示・数字 が読み込まれていません。1 x 1 の黒い画像のままです。\n"
                "・日付表示・／ が読み込まれていません。1 x 1 の黒い画像のままです。\n"
                "・時間表示・数字 の幅 23 は字数 11 の倍数ではありません。右端の 1 列は使われません。\n"
                "・背景が 100 x 80 です（画面は 240 x 320）。\n"
                "・時間表示が背景からはみ出しています。字は 0,78 から 9,83 までを占めます（背景は 100 x 80）。\n\n"
                "このまま書き出しますか?"));
    EXPECT_TRUE(dialogs.saveRequests.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir / "night.scl")));
    EXPECT_TRUE(form->ExportPage->ExportResultLabel->text().isEmpty());

    // Going on writes the file and says where it went and how large it is.
    dialogs.exportAnswers.push_back(true);
    QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);
    // The checks run again on each export; an earlier refusal or consent is not remembered.
    EXPECT_EQ(dialogs.exportWarnings.size(), 2u);
    const QString file = QString::fromStdString(dir / "night.scl");
    ASSERT_TRUE(QFileInfo::exists(file));
    // The size is formatted with the default locale, as the label does, so any digit grouping
    // matches.
    const QString size = QLocale().toString(QFileInfo(file).size());
    // The tooltip holds the full path, while the label's own text may be shortened. The text is
    // therefore checked only for its ending and for fitting the label's width.
    EXPECT_EQ(form->ExportPage->ExportResultLabel->toolTip(), U("書き出しました: %1 (%2 バイト)").arg(file, size));
    EXPECT_TRUE(form->ExportPage->ExportResultLabel->text().endsWith(U(" (%1 バイト)").arg(size)));
    EXPECT_TRUE(form->ExportPage->ExportResultLabel->isVisible());
    EXPECT_LE(form->ExportPage->ExportResultLabel->fontMetrics().horizontalAdvance(form->ExportPage->ExportResultLabel->text()),
              form->ExportPage->ExportResultLabel->width());
}

TEST_F(ExportWarningsTest, NothingToWarnAboutGoesStraightToTheSaveDialog) {
    form->Document().DesignInPlace().LoadPart(Background, Solid("bg.bmp", 240, 320));
    form->Document().DesignInPlace().LoadPart(TimeDigits, Solid("td.bmp", 22, 5));
    form->Document().DesignInPlace().LoadPart(TimeColon, Solid("tc.bmp", 2, 5));
    form->Document().DesignInPlace().LoadPart(DateDigits, Solid("dd.bmp", 22, 5));
    form->Document().DesignInPlace().LoadPart(DateSlash, Solid("ds.bmp", 2, 5));
    form->Document().DesignInPlace().LoadPart(Weekday, Solid("wd.bmp", 16, 5));
    // Four digits, the slash and the weekday, each 2 pixels wide, make 12, and 228 + 12 = 240.
    // Ending exactly on the edge counts as inside; one pixel further would bring up the question.
    form->Document().DesignInPlace().Date.x = 228;  // the date's 12 pixels end exactly at the background's edge
    dialogs.saveAnswers.push_back(dir / "day.scl");
    QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);
    EXPECT_TRUE(dialogs.exportWarnings.empty());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir / "day.scl")));
}

}  // namespace
}  // namespace qv::test
