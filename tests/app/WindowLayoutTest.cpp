// The window as it stands after start-up: pages, controls, captions, the layout as a person sees
// it in both languages, tab order, the design defaults on screen, and the window's size on each
// page.
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <memory>

#include <algorithm>

#include "app/Artwork.h"
#include "app/ColourField.h"
#include "app/Language.h"
#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

// Compares a newly made main window with literal values written out here, so a changed name,
// caption, tag, size or colour makes a test fail until the literal is changed with it. Controls
// are reached in two ways: by object name through Find, for the caption table and the tab order,
// and by the page members for the rest. Most checks read the fixture's own window; the language
// test also builds a second one under another translator. Bitmaps are checked pixel by pixel, and
// screen output by grabbing the widget.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// What each control says and carries, and the page it is on.
struct ControlRow {
    const char* name;
    // The object name of the immediate parent, not of the page further up: ColourHexEdit has
    // ColourField here, and ColourField has its own row under TabSheet3.
    const char* parent;
    const char* caption;  // nullptr: no caption to check
    // A negative value skips the comparison, so 0 is a real tag (Button9).
    int tag;              // -1: none
};

// Tags repeat between groups of buttons. The part buttons carry 0 to 5 in the order of the part
// list's items (Button9 is 0, the background; Button8 is 5, the weekdays), while the arrows carry
// 1 to 4 for the time and 5 to 8 for the date, each in the order up, down, left, right.
const ControlRow kControls[] = {
    {"RadioButton1", "TabSheet1", "デジタル時計", -1},
    {"RadioButton2", "TabSheet1", "アナログ時計", -1},
    {"OpenButton", "TabSheet1", "開く…", -1},
    {"SaveButton", "TabSheet1", "保存", -1},
    {"SaveAsButton", "TabSheet1", "名前を付けて保存…", -1},
    {"PhotoButton", "TabSheet1", "写真から作る…", -1},
    {"ExportSaveButton", "TabSheet2", "保存", -1},
    {"ExportSaveAsButton", "TabSheet2", "名前を付けて保存…", -1},
    {"Button9", "TabSheet3", "背景画像", 0},
    {"Label1", "TabSheet3", "時間表示", -1},
    {"Button4", "TabSheet3", "「0～9 , ＿ 」 画像", 1},
    {"Button5", "TabSheet3", "「：」 画像", 2},
    {"Label2", "TabSheet3", "日付表示", -1},
    {"Button6", "TabSheet3", "「0～9 , ＿ 」 画像", 3},
    {"Button7", "TabSheet3", "「／」 画像", 4},
    {"Button8", "TabSheet3", "「Sun,Mon...」 画像", 5},
    {"Label9", "TabSheet3", "「透過色選択」を押してから", -1},
    {"Label4", "TabSheet3", "画像の透過部分をクリック→", -1},
    {"Image1", "TabSheet3", nullptr, -1},
    {"SpeedButton1", "TabSheet3", "透過色選択", -1},
    {"Label3", "TabSheet3", "下から項目を選択すると、登録された画像が表示されます", -1},
    {"ListBox1", "TabSheet3", nullptr, -1},
    {"Image2", "TabSheet3", nullptr, -1},
    {"Button10", "TabSheet3", "文字から作る…", -1},
    {"Button11", "TabSheet3", "画面に合わせる", -1},
    {"ColourHexLabel", "ColourField", "透過色 (RRGGBB)", -1},
    {"ColourHexEdit", "ColourField", nullptr, -1},
    {"ColourDialogButton", "ColourField", "色を選ぶ…", -1},
    {"ColourField", "TabSheet3", nullptr, -1},
    {"Panel3", "TabSheet4", nullptr, -1},
    {"Image3", "Panel3", nullptr, -1},
    {"GroupBox1", "TabSheet4", "時間表示", -1},
    {"Label5", "GroupBox1", "X : 0", -1},
    {"Label6", "GroupBox1", "Y : 0", -1},
    {"SpeedButton2", "GroupBox1", "↑", 1},
    {"SpeedButton3", "GroupBox1", "↓", 2},
    {"SpeedButton4", "GroupBox1", "←", 3},
    {"SpeedButton5", "GroupBox1", "→", 4},
    {"CentreTimeButton", "GroupBox1", "中央", -1},
    {"GroupBox2", "TabSheet4", "日付表示", -1},
    {"Label7", "GroupBox2", "X : 0", -1},
    {"Label8", "GroupBox2", "Y : 0", -1},
    {"SpeedButton6", "GroupBox2", "↑", 5},
    {"SpeedButton7", "GroupBox2", "↓", 6},
    {"SpeedButton8", "GroupBox2", "←", 7},
    {"SpeedButton9", "GroupBox2", "→", 8},
    {"CentreDateButton", "GroupBox2", "中央", -1},
    {"PreviewTimeBox", "TabSheet4", nullptr, -1},
    {"PreviewTimeEdit", "TabSheet4", nullptr, -1},
    {"Button1", "TabSheet2", "時計ファイルの書き出し", -1},
    {"ExportResultLabel", "TabSheet2", nullptr, -1},
    {"Label10", "TabSheet2", "書き出したsclファイルをminiSDカードの \\PRIVATE\\AU_INOUT", -1},
    {"Label11", "TabSheet2", "フォルダにコピーし、miniSDメニュー→PCフォルダから本体へ", -1},
    {"Label12", "TabSheet2", "コピーしてください。", -1},
    {"Label13", "TabSheet2", "Presented by", -1},
    {"Brellwick", "TabSheet2", nullptr, -1},
    {"BrellwickURL", "TabSheet2", "http://www.quorvane.example/", -1},
};

// Searches all levels below the window, so a control inside a group box is found as well. The
// result is null when no widget has the name; the window keeps ownership.
QWidget* Find(MainWindow& form, const char* name) {
    return form.findChild<QWidget*>(QString::fromLatin1(name));
}

TEST_F(WindowTest, ControlsShowTheirCaptions) {
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        QWidget* w = Find(*form, row.name);
        // ASSERT leaves the whole test, so the rows after a missing control are not checked; a
        // wrong caption or tag only records a failure and the loop goes on.
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName().toStdString(), row.parent);
        if (row.caption != nullptr) {
            EXPECT_EQ(ShownCaption(w), U(row.caption));
        }
        if (row.tag >= 0) {
            EXPECT_EQ(TagOf(w), row.tag);
        }
    }
}

// The window as a person sees it, in both of its languages: the Japanese window of this
// process, and a window made while the English catalogue is installed.
TEST_F(WindowTest, LayoutAsSeenInBothLanguages) {
    ExpectLayoutAsSeen(*form);

    QTranslator english;
    ASSERT_TRUE(english.load(QString::fromLatin1(kEnglishCatalogue)));
    ASSERT_TRUE(QCoreApplication::installTranslator(&english));
    // Declared before the window that is given it, so it is destroyed after that window.
    FakeDialogs englishDialogs;
    auto englishForm = std::make_unique<MainWindow>(englishDialogs);
    // The catalogue is needed only while the constructor fetches its texts. Taking it out here
    // puts later look-ups in this process back to Japanese, and the button text checked below
    // shows that the window keeps its English words.
    QCoreApplication::removeTranslator(&english);
    // Stopped before the wait below, which runs the event loop and would let the timer fire.
    englishForm->PlacementPage->ArrowTimer->stop();
    englishForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(englishForm.get()));
    EXPECT_EQ(englishForm->ExportPage->ExportButton->text(), QStringLiteral("Export clock file"));
    ExpectLayoutAsSeen(*englishForm);
}

TEST_F(WindowTest, PagesAndSettings) {
    const char* const tabs[] = {"Step1 : 時計タイプ選択", "Step2 : パーツ設定", "Step3 : 配置設定",
                                "Step4 : 書き出し"};
    QWidget* const pages[] = {form->TypePage, form->PartsPage, form->PlacementPage, form->ExportPage};
    // ASSERT, because the loop below indexes four pages.
    ASSERT_EQ(form->Pages->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form->Pages->tabText(i), U(tabs[i]));
        EXPECT_EQ(form->Pages->widget(i), pages[i]);
    }
    EXPECT_EQ(form->Pages->currentIndex(), 0);

    // "[*]" is Qt's placeholder for the modified mark: windowTitle() returns it as it was set, and
    // the title bar shows an asterisk there only while the window is modified.
    EXPECT_EQ(form->windowTitle(), U("無題[*] — Quorvane"));
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), U("Quorvane"));
    // Opens at its designed size, the smallest it goes; it may grow and be maximised.
    EXPECT_EQ(form->size(), QSize(489, 407));
    EXPECT_EQ(form->minimumSize(), QSize(489, 407));
    EXPECT_GT(form->maximumSize().width(), 489);
    EXPECT_GT(form->maximumSize().height(), 407);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The window icon: 32 x 32 in at most sixteen colours.
    const QImage icon = form->windowIcon().pixmap(QSize(kIconSize, kIconSize)).toImage();
    EXPECT_EQ(icon.size(), QSize(kIconSize, kIconSize));
    // Only fully opaque pixels count towards the colours, so transparent ground and
    // half-transparent edges add none. The lower bound of four fails an icon that is blank or
    // nearly flat.
    QSet<QRgb> colours;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) == 255) colours.insert(icon.pixel(x, y));
    EXPECT_GE(colours.size(), 4);
    EXPECT_LE(colours.size(), 16);

    // The window's face, and the installed proportional Gothic that draws it.
    EXPECT_EQ(form->font().family(), U("ＭＳ Ｐゴシック"));
    EXPECT_EQ(form->font().pixelSize(), 12);
    // QFont::family() gives back the name asked for; QFontInfo gives the font Qt really found.
    // This check therefore depends on IPAPGothic being installed where the test runs.
    EXPECT_EQ(QFontInfo(form->font()).family(), U("IPAPGothic"));
    EXPECT_EQ(QFontInfo(form->PartsPage->PartListHint->font()).family(), U("IPAPGothic"));
    EXPECT_EQ(form->ExportPage->BrellwickURL->font().pixelSize(), 11);
    EXPECT_EQ(form->ExportPage->BrellwickURL->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_TRUE(form->ExportPage->BrellwickURL->alignment() & Qt::AlignHCenter);
    for (QSpinBox* offset : {form->PlacementPage->TimeXBox, form->PlacementPage->TimeYBox, form->PlacementPage->DateXBox, form->PlacementPage->DateYBox}) {
        EXPECT_TRUE(offset->alignment() & Qt::AlignVCenter);
    }
    EXPECT_EQ(form->ExportPage->Brellwick->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form->ExportPage->BrellwickURL->cursor().shape(), Qt::PointingHandCursor);

    EXPECT_TRUE(form->TypePage->DigitalButton->isChecked());
    EXPECT_FALSE(form->TypePage->AnalogueButton->isEnabled());
    EXPECT_TRUE(form->PartsPage->PickColourButton->isCheckable());
    EXPECT_FALSE(form->PartsPage->PickColourButton->Down());
    EXPECT_TRUE(timerActiveAtStart);
    EXPECT_EQ(timerIntervalAtStart, 20);

    // The logo is the program's own 307 x 31 picture, drawn on a transparent ground.
    const QImage logo = form->ExportPage->Brellwick->Picture();
    EXPECT_EQ(logo.size(), QSize(307, 31));
    EXPECT_EQ(qAlpha(logo.pixel(306, 0)), 0);
    // The picture has 307 x 31 = 9517 pixels; more than 300 opaque ones, about 3 %, rule out an
    // empty picture without fixing the drawing itself.
    int opaque = 0;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x) opaque += qAlpha(logo.pixel(x, y)) == 255 ? 1 : 0;
    EXPECT_GT(opaque, 300);
}

TEST_F(WindowTest, StartsWithTheDesignDefaults) {
    // ASSERT, because the loop below dereferences item(i) for six rows.
    ASSERT_EQ(form->PartsPage->PartList->count(), 6);
    const char* const items[] = {"背景画像",       "時間表示・数字", "時間表示・：",
                                 "日付表示・数字", "日付表示・／",   "日付表示・曜日"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(form->PartsPage->PartList->item(i)->text(), U(items[i]));
    EXPECT_EQ(form->PartsPage->PartList->ItemIndex(), -1);
    EXPECT_EQ(OffsetLabels(), (std::vector<std::string>{"X : 0", "Y : 0", "X : 0", "Y : 0"}));
    EXPECT_EQ(form->Design().TransparentColor, clWhite);

    // The viewer shows nothing until it is first drawn.
    EXPECT_FALSE(form->PartsPage->ViewerImage->HasBitmap());

    ASSERT_EQ(form->PartsPage->ColourSwatch->Bitmap().GetWidth(), 25);
    ASSERT_EQ(form->PartsPage->ColourSwatch->Bitmap().GetHeight(), 25);
    // White inside a one-pixel frame.
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 25; ++x) {
            // The last row and column are 24, so the frame is 625 - 529 = 96 pixels around a 23 x
            // 23 white inside. ASSERT stops at the first wrong pixel instead of reporting
            // hundreds.
            const bool edge = x == 0 || y == 0 || x == 24 || y == 24;
            ASSERT_EQ(SwatchPixel(x, y), edge ? kSwatchFrameColour : clWhite) << x << "," << y;
        }
    }
    EXPECT_EQ(form->PartsPage->ColourField->Edit->text(), QStringLiteral("FFFFFF"));

    ASSERT_EQ(form->PlacementPage->PreviewView->Bitmap().GetWidth(), 240);
    ASSERT_EQ(form->PlacementPage->PreviewView->Bitmap().GetHeight(), 320);
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 240; ++x) {
            // The one black pixel is at (240 / 2 - 1, 320 / 2 - 1) = (119, 159), the upper left of
            // the four pixels around the centre.
            const TColor expected = (x == 119 && y == 159) ? clBlack : clWhite;
            ASSERT_EQ(PreviewPixel(x, y), expected) << x << "," << y;
        }
    }

    // What the preview control paints on screen is its bitmap.
    ShowPage(2);
    const QImage shown = form->PlacementPage->PreviewView->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    // A grab is in device pixels: at a ratio of 2, the bitmap's pixel (119, 159) is looked up at
    // (238, 318). Since only one pixel is black, a shifted picture would miss it.
    const double ratio = shown.devicePixelRatio();
    EXPECT_EQ(QColor(shown.pixel(static_cast<int>(119 * ratio), static_cast<int>(159 * ratio))),
              QColor(Qt::black));
    EXPECT_EQ(QColor(shown.pixel(static_cast<int>(10 * ratio), static_cast<int>(10 * ratio))),
              QColor(Qt::white));
}

TEST_F(WindowTest, TabOrderFollowsDesign) {
    // Only the order among the names in a list is compared; other widgets met on the way are
    // passed over. In the second list Button9 comes last, although its tag is 0.
    const std::vector<std::vector<std::string>> orders = {
        {"RadioButton1", "RadioButton2", "OpenButton", "SaveButton", "SaveAsButton", "PhotoButton"},
        {"Button4", "Button5", "Button6", "Button7", "Button8", "ListBox1", "Button9"},
        {"ExportSaveButton", "ExportSaveAsButton", "Button1"},
    };
    for (const auto& expected : orders) {
        std::vector<std::string> seen;
        QWidget* start = Find(*form, expected.front().c_str());
        ASSERT_NE(start, nullptr);
        QWidget* w = start;
        // The focus chain is a ring through the window's widgets, so the walk ends when it is back
        // at the start. The test is at the bottom so that the start itself is recorded, once.
        do {
            const std::string name = w->objectName().toStdString();
            if (std::find(expected.begin(), expected.end(), name) != expected.end())
                seen.push_back(name);
            w = w->nextInFocusChain();
        } while (w != start);
        // Also fails when a listed control is absent from the chain, as the recorded list is then
        // shorter.
        EXPECT_EQ(seen, expected);
    }
    // Speed buttons, like labels and images, never take the keyboard focus.
    EXPECT_EQ(form->PartsPage->PickColourButton->focusPolicy(), Qt::NoFocus);
    for (TSpeedButton* arrow : form->PlacementPage->ArrowButtons()) EXPECT_EQ(arrow->focusPolicy(), Qt::NoFocus);
}

// Every page keeps the window's size: the window grabbed as shown is 489 x 407 on each.
// (Screenshots for people to look at: scripts/screenshots.)
TEST_F(WindowTest, EveryPageKeepsTheWindowSize) {
    ExpectEveryPageKeepsTheWindowSize();
}

}  // namespace
}  // namespace qv::test
