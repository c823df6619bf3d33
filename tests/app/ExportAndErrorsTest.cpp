// The export page, the error box, the presenter link and the open-picture dialog's filter.
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

#include "clock/ClockFile.h"
#include "platform/Exceptions.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ByteOrder.h"

namespace qv::test {
namespace {

class WindowExportTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ShowPage(3);
    }
};

TEST_F(WindowExportTest, WritesTheClockFileChosenInTheSaveDialog) {
    form->Design.LoadPart(Background, WriteBmp24("bg.bmp", 10, 12, [](int32_t x, int32_t y) {
                              return RGB(static_cast<uint8_t>(20 * x), static_cast<uint8_t>(20 * y),
                                         60);
                          }));
    form->Design.LoadPart(TimeDigits, WriteBmp24("digits.bmp", 22, 5, [](int32_t x, int32_t) {
                              return RGB(0, static_cast<uint8_t>(10 * x), 0);
                          }));
    form->Design.TransparentColor = RGB(255, 0, 255);
    const std::string file = dir / "night.scl";
    dialogs.saveAnswers.push_back(file);

    QTest::mouseClick(form->Button1, Qt::LeftButton);

    EXPECT_TRUE(dialogs.errors.empty());
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].nameFilters, QStringList{U("時計ファイル(*.scl)")});
    EXPECT_EQ(dialogs.saveRequests[0].defaultSuffix, QStringLiteral("scl"));

    const std::vector<uint8_t> bytes = ReadFile(file);
    size_t pngTotal = 0;
    for (int32_t slot = 0; slot < kPartSlotCount; ++slot)
        pngTotal += EncodePartAsPng(form->Design, static_cast<PartSlot>(slot)).size();
    ASSERT_EQ(bytes.size(), 355 + pngTotal);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "SANYO-DLDATA");
    EXPECT_EQ(std::string(bytes.begin() + 32, bytes.begin() + 37), "night");
    EXPECT_EQ(BE32(bytes, 120), 10u);
    EXPECT_EQ(BE32(bytes, 124), 12u);
    EXPECT_EQ(BE32(bytes, 128), 227 + pngTotal);
    EXPECT_EQ(bytes[144], 255);
    EXPECT_EQ(bytes[145], 0);
    EXPECT_EQ(bytes[146], 255);

    // The command-line tool reads it back, where it was built.
    const QString cli = QString::fromUtf8(QV_BINARY_DIR) + QStringLiteral("/bin/quorvane-cli");
    if (QFileInfo::exists(cli)) {
        QProcess inspect;
        inspect.start(cli, {QStringLiteral("inspect"), QString::fromStdString(file)});
        ASSERT_TRUE(inspect.waitForFinished(30000));
        EXPECT_EQ(inspect.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(inspect.exitCode(), 0) << inspect.readAllStandardError().toStdString();
    }
}

TEST_F(WindowExportTest, CancelledSaveWritesNothing) {
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(dir.List().empty());
}

TEST_F(WindowExportTest, WriteFailureGoesToTheErrorBox) {
    const std::string file = dir / "no-such-folder/night.scl";
    dialogs.saveAnswers.push_back(file);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].caption, QStringLiteral("Quorvane"));
    EXPECT_TRUE(dialogs.errors[0].text.contains(QStringLiteral("night.scl")))
        << dialogs.errors[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)));
}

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

void PrintTo(const ErrorTextCase& c, std::ostream* out) {
    *out << '"' << c.message << '"';
}

class ErrorBoxTest : public WindowTest, public ::testing::WithParamInterface<ErrorTextCase> {};

TEST_P(ErrorBoxTest, ShowsTheMessageUnderTheApplicationTitle) {
    const ErrorTextCase& c = GetParam();
    EXPECT_EQ(ErrorBoxText(c.message), c.shown);
    form->Dispatch([&] { throw Exception(c.message); });
    form->Dispatch([&] { throw std::runtime_error(c.message); });
    ASSERT_EQ(dialogs.errors.size(), 2u);
    for (const FakeDialogs::Error& e : dialogs.errors) {
        EXPECT_EQ(e.caption, QStringLiteral("Quorvane"));
        EXPECT_EQ(e.text, U(c.shown));
    }
    // The program goes on: the window still answers its controls.
    ShowPage(3);
    QTest::mouseClick(form->Brellwick, Qt::LeftButton);
    EXPECT_EQ(dialogs.launches.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(AppErrorTexts, ErrorBoxTest, ::testing::ValuesIn(kErrorTexts));

TEST_F(WindowTest, LogoStartsTheBrowserOncePerClick) {
    ShowPage(3);
    QTest::mouseClick(form->Brellwick, Qt::LeftButton);
    QTest::mouseClick(form->Brellwick, Qt::LeftButton);
    QTest::mouseClick(form->BrellwickURL, Qt::LeftButton);
    QTest::mouseClick(form->Brellwick, Qt::RightButton);
    ASSERT_EQ(dialogs.launches.size(), 2u);
    for (const FakeDialogs::Launch& launch : dialogs.launches) {
        EXPECT_EQ(launch.program, QStringLiteral("xdg-open"));
        EXPECT_EQ(launch.arguments, QStringList{QStringLiteral("http://www.quorvane.example/")});
    }
    EXPECT_EQ(form->BrellwickURL->text(), QStringLiteral("http://www.quorvane.example/"));
    EXPECT_TRUE(dialogs.errors.empty());
}

// ---- The open-picture dialog's filter ----

TEST_F(WindowTest, OpenPictureFilterListsTheFormatsThatLoadFromTheLast) {
    EXPECT_EQ(
        ToQtNameFilters(form->OpenPictureFilter),
        (QStringList{U("すべてのファイル (*.dib *.png *.bmp *.jpg *.jpeg)"),
                     U("Device Independent Bitmap (*.dib)"), U("Portable Network Graphics (*.png)"),
                     U("ビットマップ (*.bmp)"), U("JPEG 画像 (*.jpg)"), U("JPEG 画像 (*.jpeg)")}));
}

TEST(AppPictureFilterTest, BuildsFromAnyFormatList) {
    EXPECT_EQ(
        BuildPictureFilter({{"aaa", "First"}, {"bbb", "Second"}}),
        "すべてのファイル (*.bbb;*.aaa)|*.bbb;*.aaa|Second (*.bbb)|*.bbb|First (*.aaa)|*.aaa");
}

TEST(AppPictureFilterTest, ConvertsToQtNameFilters) {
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
