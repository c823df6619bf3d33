// The window as it stands after start-up: pages, controls, captions, tab order, the design
// defaults on screen, and the window's size on each page.
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

#include "app/Artwork.h"
#include "app/ColourField.h"
#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

struct ControlRow {
    const char* name;
    const char* parent;
    int left, top, width, height;
    const char* caption;  // nullptr: no caption to check
    int tag;              // -1: none
    bool autoSize;        // a label that takes the size of its caption
};

// Spot checks from the window's design; auto-size labels keep their position and grow to
// their caption.
const ControlRow kControls[] = {
    {"PageControl1", "Form1", 0, 0, 489, 405, nullptr, -1, false},
    {"RadioButton1", "TabSheet1", 56, 48, 241, 17, "デジタル時計", -1, false},
    {"RadioButton2", "TabSheet1", 56, 80, 241, 17, "アナログ時計", -1, false},
    {"OpenClockButton", "TabSheet1", 56, 128, 161, 25, "時計ファイルを開く…", -1, false},
    {"Button9", "TabSheet3", 16, 16, 129, 25, "背景画像", 0, false},
    {"Label1", "TabSheet3", 16, 56, 48, 12, "時間表示", -1, true},
    {"Button4", "TabSheet3", 16, 72, 129, 25, "「0～9 , ＿ 」 画像", 1, false},
    {"Button5", "TabSheet3", 16, 104, 129, 25, "「：」 画像", 2, false},
    {"Label2", "TabSheet3", 16, 144, 48, 12, "日付表示", -1, true},
    {"Button6", "TabSheet3", 16, 160, 129, 25, "「0～9 , ＿ 」 画像", 3, false},
    {"Button7", "TabSheet3", 16, 192, 129, 25, "「／」 画像", 4, false},
    {"Button8", "TabSheet3", 16, 224, 129, 25, "「Sun,Mon...」 画像", 5, false},
    {"Label9", "TabSheet3", 16, 264, 136, 12, "「透過色選択」を押してから", -1, true},
    {"Label4", "TabSheet3", 16, 280, 144, 12, "画像の透過部分をクリック→", -1, true},
    {"Image1", "TabSheet3", 16, 296, 25, 25, nullptr, -1, false},
    {"SpeedButton1", "TabSheet3", 48, 296, 97, 25, "透過色選択", -1, false},
    {"Label3", "TabSheet3", 168, 16, 291, 12,
     "下から項目を選択すると、登録された画像が表示されます", -1, true},
    {"ListBox1", "TabSheet3", 168, 32, 297, 105, nullptr, -1, false},
    {"Image2", "TabSheet3", 168, 144, 297, 193, nullptr, -1, false},
    {"Button10", "TabSheet3", 16, 328, 129, 21, "文字から作る…", -1, false},
    {"Button11", "TabSheet3", 16, 356, 129, 21, "画面に合わせる", -1, false},
    {"ColourField", "TabSheet3", 168, 348, 297, 21, nullptr, -1, false},
    {"ColourHexLabel", "ColourField", 0, 0, 130, 21, "透過色 (RRGGBB)", -1, false},
    {"ColourHexEdit", "ColourField", 133, 0, 56, 21, nullptr, -1, false},
    {"ColourDialogButton", "ColourField", 193, 0, 104, 21, "色を選ぶ…", -1, false},
    {"Panel3", "TabSheet4", 10, 10, 242, 322, nullptr, -1, false},
    {"Image3", "Panel3", 0, 0, 240, 320, nullptr, -1, false},
    {"GroupBox1", "TabSheet4", 264, 16, 209, 137, "時間表示", -1, false},
    {"Label5", "GroupBox1", 8, 24, 65, 20, "X : 0", -1, false},
    {"Label6", "GroupBox1", 8, 56, 65, 20, "Y : 0", -1, false},
    {"SpeedButton2", "GroupBox1", 128, 16, 33, 33, "↑", 1, false},
    {"SpeedButton3", "GroupBox1", 128, 96, 33, 33, "↓", 2, false},
    {"SpeedButton4", "GroupBox1", 88, 56, 33, 33, "←", 3, false},
    {"SpeedButton5", "GroupBox1", 168, 56, 33, 33, "→", 4, false},
    {"GroupBox2", "TabSheet4", 264, 160, 209, 137, "日付表示", -1, false},
    {"Label7", "GroupBox2", 8, 24, 65, 20, "X : 0", -1, false},
    {"Label8", "GroupBox2", 8, 56, 65, 20, "Y : 0", -1, false},
    {"SpeedButton6", "GroupBox2", 128, 16, 33, 33, "↑", 5, false},
    {"SpeedButton7", "GroupBox2", 128, 96, 33, 33, "↓", 6, false},
    {"SpeedButton8", "GroupBox2", 88, 56, 33, 33, "←", 7, false},
    {"SpeedButton9", "GroupBox2", 168, 56, 33, 33, "→", 8, false},
    {"CentreTimeButton", "GroupBox1", 4, 96, 80, 25, "中央", -1, false},
    {"CentreDateButton", "GroupBox2", 4, 96, 80, 25, "中央", -1, false},
    {"PreviewTimeBox", "TabSheet4", 264, 306, 209, 22, nullptr, -1, false},
    {"PreviewTimeEdit", "TabSheet4", 264, 334, 209, 22, nullptr, -1, false},
    {"Button1", "TabSheet2", 160, 72, 161, 25, "時計ファイルの書き出し", -1, false},
    {"Label10", "TabSheet2", 88, 128, 316, 12,
     "書き出したsclファイルをminiSDカードの \\PRIVATE\\AU_INOUT", -1, true},
    {"Label11", "TabSheet2", 88, 144, 309, 12,
     "フォルダにコピーし、miniSDメニュー→PCフォルダから本体へ", -1, true},
    {"Label12", "TabSheet2", 88, 160, 98, 12, "コピーしてください。", -1, true},
    {"Label13", "TabSheet2", 88, 256, 67, 12, "Presented by", -1, true},
    {"Brellwick", "TabSheet2", 88, 274, 307, 31, nullptr, -1, false},
    {"BrellwickURL", "TabSheet2", 88, 304, 307, 12, "http://www.quorvane.example/", -1, false},
};

QWidget* Find(TForm1& form, const char* name) {
    return form.findChild<QWidget*>(QString::fromLatin1(name));
}

TEST_F(WindowTest, ControlsStandWhereDesigned) {
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        QWidget* w = Find(*form, row.name);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName().toStdString(), row.parent);
        EXPECT_EQ(w->pos(), QPoint(row.left, row.top));
        if (row.autoSize) {
            const QFontMetrics fm(w->font());
            EXPECT_GE(w->width(), fm.horizontalAdvance(ShownCaption(w)));
            EXPECT_GE(w->height(), fm.height());
        } else {
            EXPECT_EQ(w->size(), QSize(row.width, row.height));
        }
        if (row.caption != nullptr) {
            EXPECT_EQ(ShownCaption(w), U(row.caption));
        }
        if (row.tag >= 0) {
            EXPECT_EQ(TagOf(w), row.tag);
        }
    }
}

TEST_F(WindowTest, PagesAndSettings) {
    const char* const tabs[] = {"Step1 : 時計タイプ選択", "Step2 : パーツ設定", "Step3 : 配置設定",
                                "Step4 : 書き出し"};
    QWidget* const pages[] = {form->TabSheet1, form->TabSheet3, form->TabSheet4, form->TabSheet2};
    ASSERT_EQ(form->PageControl1->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form->PageControl1->tabText(i), U(tabs[i]));
        EXPECT_EQ(form->PageControl1->widget(i), pages[i]);
    }
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);

    EXPECT_EQ(form->windowTitle(), U("Quorvane"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), U("Quorvane"));
    EXPECT_EQ(form->size(), QSize(489, 407));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    // The window icon: 32 x 32 in at most sixteen colours.
    const QImage icon = form->windowIcon().pixmap(QSize(kIconSize, kIconSize)).toImage();
    EXPECT_EQ(icon.size(), QSize(kIconSize, kIconSize));
    QSet<QRgb> colours;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) == 255) colours.insert(icon.pixel(x, y));
    EXPECT_GE(colours.size(), 4);
    EXPECT_LE(colours.size(), 16);

    // The window's face, and the installed proportional Gothic that draws it.
    EXPECT_EQ(form->font().family(), U("ＭＳ Ｐゴシック"));
    EXPECT_EQ(form->font().pixelSize(), 12);
    EXPECT_EQ(QFontInfo(form->font()).family(), U("IPAPGothic"));
    EXPECT_EQ(QFontInfo(form->Label3->font()).family(), U("IPAPGothic"));
    EXPECT_EQ(form->BrellwickURL->font().pixelSize(), 11);
    EXPECT_EQ(form->BrellwickURL->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_TRUE(form->BrellwickURL->alignment() & Qt::AlignHCenter);
    for (QLabel* offset : {form->Label5, form->Label6, form->Label7, form->Label8}) {
        EXPECT_TRUE(offset->alignment() & Qt::AlignVCenter);
    }
    EXPECT_EQ(form->Brellwick->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form->BrellwickURL->cursor().shape(), Qt::PointingHandCursor);

    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_FALSE(form->RadioButton2->isEnabled());
    EXPECT_TRUE(form->SpeedButton1->isCheckable());
    EXPECT_FALSE(form->SpeedButton1->Down());
    EXPECT_TRUE(timerActiveAtStart);
    EXPECT_EQ(timerIntervalAtStart, 20);

    // The logo is the program's own 307 x 31 picture, drawn on a transparent ground.
    const QImage logo = form->Brellwick->Picture();
    EXPECT_EQ(logo.size(), QSize(307, 31));
    EXPECT_EQ(qAlpha(logo.pixel(306, 0)), 0);
    int opaque = 0;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x) opaque += qAlpha(logo.pixel(x, y)) == 255 ? 1 : 0;
    EXPECT_GT(opaque, 300);
}

TEST_F(WindowTest, StartsWithTheDesignDefaults) {
    ASSERT_EQ(form->ListBox1->count(), 6);
    const char* const items[] = {"背景画像",       "時間表示・数字", "時間表示・：",
                                 "日付表示・数字", "日付表示・／",   "日付表示・曜日"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(form->ListBox1->item(i)->text(), U(items[i]));
    EXPECT_EQ(form->ListBox1->ItemIndex(), -1);
    EXPECT_EQ(OffsetLabels(), (std::vector<std::string>{"X : 0", "Y : 0", "X : 0", "Y : 0"}));
    EXPECT_EQ(form->Design.TransparentColor, clWhite);

    // The viewer shows nothing until it is first drawn.
    EXPECT_FALSE(form->Image2->HasBitmap());

    ASSERT_EQ(form->Image1->Bitmap().GetWidth(), 25);
    ASSERT_EQ(form->Image1->Bitmap().GetHeight(), 25);
    // White inside a one-pixel frame.
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 25; ++x) {
            const bool edge = x == 0 || y == 0 || x == 24 || y == 24;
            ASSERT_EQ(SwatchPixel(x, y), edge ? kSwatchFrameColour : clWhite) << x << "," << y;
        }
    }
    EXPECT_EQ(form->ColourField->Edit->text(), QStringLiteral("FFFFFF"));

    ASSERT_EQ(form->Image3->Bitmap().GetWidth(), 240);
    ASSERT_EQ(form->Image3->Bitmap().GetHeight(), 320);
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 240; ++x) {
            const TColor expected = (x == 119 && y == 159) ? clBlack : clWhite;
            ASSERT_EQ(PreviewPixel(x, y), expected) << x << "," << y;
        }
    }

    // What the preview control paints on screen is its bitmap.
    ShowPage(2);
    const QImage shown = form->Image3->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    const double ratio = shown.devicePixelRatio();
    EXPECT_EQ(QColor(shown.pixel(static_cast<int>(119 * ratio), static_cast<int>(159 * ratio))),
              QColor(Qt::black));
    EXPECT_EQ(QColor(shown.pixel(static_cast<int>(10 * ratio), static_cast<int>(10 * ratio))),
              QColor(Qt::white));
}

TEST_F(WindowTest, CaptionsFitTheirControls) {
    ExpectCaptionsFit();
}

TEST_F(WindowTest, TabOrderFollowsDesign) {
    const std::vector<std::vector<std::string>> orders = {
        {"RadioButton1", "RadioButton2"},
        {"Button4", "Button5", "Button6", "Button7", "Button8", "ListBox1", "Button9"},
        {"Button1"},
    };
    for (const auto& expected : orders) {
        std::vector<std::string> seen;
        QWidget* start = Find(*form, expected.front().c_str());
        ASSERT_NE(start, nullptr);
        QWidget* w = start;
        do {
            const std::string name = w->objectName().toStdString();
            if (std::find(expected.begin(), expected.end(), name) != expected.end())
                seen.push_back(name);
            w = w->nextInFocusChain();
        } while (w != start);
        EXPECT_EQ(seen, expected);
    }
    // Speed buttons, like labels and images, never take the keyboard focus.
    EXPECT_EQ(form->SpeedButton1->focusPolicy(), Qt::NoFocus);
    for (TSpeedButton* arrow : form->ArrowButtons()) EXPECT_EQ(arrow->focusPolicy(), Qt::NoFocus);
}

// Every page keeps the window's size: the window grabbed as shown is 489 x 407 on each.
// (Screenshots for people to look at: scripts/screenshots.)
TEST_F(WindowTest, EveryPageKeepsTheWindowSize) {
    ExpectEveryPageKeepsTheWindowSize();
}

}  // namespace
}  // namespace qv::test
