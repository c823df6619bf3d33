/*
 * Keeps the window's texts as constant tables and pointers in Japanese and looks them up when they
 * are to be shown. QT_TRANSLATE_NOOP leaves a literal as it is and only marks it for extraction,
 * so the stored text is also the key of its translation. CaptionOf finds a control's stored text
 * by the control's name, and Translated turns such a text into the window's language. The two
 * steps are separate: what comes out of the tables is still Japanese until it has gone through
 * Translated.
 */
#include "app/Captions.h"

#include <QCoreApplication>

#include <stdexcept>
#include <string>

namespace qv {

// clang-format off
const std::array<ControlCaption, 40> kControlCaptions = {{
    {"TabSheet1", QT_TRANSLATE_NOOP("Captions", "Step1 : 時計タイプ選択")},
    {"TabSheet3", QT_TRANSLATE_NOOP("Captions", "Step2 : パーツ設定")},
    {"TabSheet4", QT_TRANSLATE_NOOP("Captions", "Step3 : 配置設定")},
    {"TabSheet2", QT_TRANSLATE_NOOP("Captions", "Step4 : 書き出し")},
    {"RadioButton1", QT_TRANSLATE_NOOP("Captions", "デジタル時計")},
    {"RadioButton2", QT_TRANSLATE_NOOP("Captions", "アナログ時計")},
    {"Label1", QT_TRANSLATE_NOOP("Captions", "時間表示")},
    {"Label2", QT_TRANSLATE_NOOP("Captions", "日付表示")},
    {"Label9", QT_TRANSLATE_NOOP("Captions", "「透過色選択」を押してから")},
    {"Label4", QT_TRANSLATE_NOOP("Captions", "画像の透過部分をクリック→")},
    {"SpeedButton1", QT_TRANSLATE_NOOP("Captions", "透過色選択")},
    {"Label3", QT_TRANSLATE_NOOP("Captions", "下から項目を選択すると、登録された画像が表示されます")},
    {"GroupBox1", QT_TRANSLATE_NOOP("Captions", "時間表示")},
    {"GroupBox2", QT_TRANSLATE_NOOP("Captions", "日付表示")},
    {"SpeedButton2", QT_TRANSLATE_NOOP("Captions", "↑")},
    {"SpeedButton3", QT_TRANSLATE_NOOP("Captions", "↓")},
    {"SpeedButton4", QT_TRANSLATE_NOOP("Captions", "←")},
    {"SpeedButton5", QT_TRANSLATE_NOOP("Captions", "→")},
    {"SpeedButton6", QT_TRANSLATE_NOOP("Captions", "↑")},
    {"SpeedButton7", QT_TRANSLATE_NOOP("Captions", "↓")},
    {"SpeedButton8", QT_TRANSLATE_NOOP("Captions", "←")},
    {"SpeedButton9", QT_TRANSLATE_NOOP("Captions", "→")},
    {"Button1", QT_TRANSLATE_NOOP("Captions", "時計ファイルの書き出し")},
    {"Label10", QT_TRANSLATE_NOOP("Captions", "書き出したsclファイルをminiSDカードの \\PRIVATE\\AU_INOUT")},
    {"Label11", QT_TRANSLATE_NOOP("Captions", "フォルダにコピーし、miniSDメニュー→PCフォルダから本体へ")},
    {"Label12", QT_TRANSLATE_NOOP("Captions", "コピーしてください。")},
    {"Label13", QT_TRANSLATE_NOOP("Captions", "Presented by")},
    {"Button10", QT_TRANSLATE_NOOP("Captions", "文字から作る…")},
    {"Button11", QT_TRANSLATE_NOOP("Captions", "画面に合わせる")},
    {"OpenButton", QT_TRANSLATE_NOOP("Captions", "開く…")},
    {"SaveButton", QT_TRANSLATE_NOOP("Captions", "保存")},
    {"SaveAsButton", QT_TRANSLATE_NOOP("Captions", "名前を付けて保存…")},
    {"ExportSaveButton", QT_TRANSLATE_NOOP("Captions", "保存")},
    {"ExportSaveAsButton", QT_TRANSLATE_NOOP("Captions", "名前を付けて保存…")},
    {"CentreTimeButton", QT_TRANSLATE_NOOP("Captions", "中央")},
    {"CentreDateButton", QT_TRANSLATE_NOOP("Captions", "中央")},
    {"StyleButton", QT_TRANSLATE_NOOP("Captions", "文字の体裁…")},
    {"PlacementStyleButton", QT_TRANSLATE_NOOP("Captions", "文字の体裁…")},
    {"PhotoButton", QT_TRANSLATE_NOOP("Captions", "写真から作る…")},
    {"ZoomLabel", QT_TRANSLATE_NOOP("Captions", "表示倍率")},
}};

// The rows follow the order of the part slots, so a row must not move without its slot. The first
// row's list line carries no mark because the same text is marked beside it, and one mark is
// enough for a lookup by text. Both digit rows share one button text and therefore one
// translation.
const std::array<PartCaption, kPartSlotCount> kPartCaptions = {{
    {"背景画像", QT_TRANSLATE_NOOP("Captions", "背景画像")},
    {QT_TRANSLATE_NOOP("Captions", "時間表示・数字"), QT_TRANSLATE_NOOP("Captions", "「0～9 , ＿ 」 画像")},
    {QT_TRANSLATE_NOOP("Captions", "時間表示・："), QT_TRANSLATE_NOOP("Captions", "「：」 画像")},
    {QT_TRANSLATE_NOOP("Captions", "日付表示・数字"), QT_TRANSLATE_NOOP("Captions", "「0～9 , ＿ 」 画像")},
    {QT_TRANSLATE_NOOP("Captions", "日付表示・／"), QT_TRANSLATE_NOOP("Captions", "「／」 画像")},
    {QT_TRANSLATE_NOOP("Captions", "日付表示・曜日"), QT_TRANSLATE_NOOP("Captions", "「Sun,Mon...」 画像")},
}};
// clang-format on

// The texts outside the tables, marked for the translation tools.
const char* const kClockFileFilter =
    QT_TRANSLATE_NOOP("Captions", "時計ファイル(*.scl)|*.scl");
// The whole string is the translation key, bar and pattern included, so a translation has to keep
// "|*.quorvane" behind its own description.
const char* const kProjectFileFilter =
    QT_TRANSLATE_NOOP("Captions", "Quorvane プロジェクト(*.quorvane)|*.quorvane");
// A description alone: unlike the two filters above, it has no bar and no patterns.
const char* const kOpenableFilesCaption =
    QT_TRANSLATE_NOOP("Captions", "プロジェクトと時計ファイル");
const char* const kUntitledName = QT_TRANSLATE_NOOP("Captions", "無題");
const char* const kAllPicturesCaption = QT_TRANSLATE_NOOP("Captions", "画像");

// A translation must keep the %1; with "PNG" put in its place the Japanese text reads "PNG 画像".
const char* const kPictureFormatDescription = QT_TRANSLATE_NOOP("Captions", "%1 画像");

QString Translated(const char* text) {
    // The lookup goes by context and source text together, so kCaptionContext must stay equal to
    // the "Captions" written in the marks. It is made anew at each call.
    return QCoreApplication::translate(kCaptionContext, text);
}

const char* CaptionOf(std::string_view control) {
    // Whole names are compared, case included: "Button1" does not find the row of "Button10". The
    // array's size is fixed at 40 in both files; with fewer rows the rest would hold null
    // pointers, which this comparison must not meet.
    for (const ControlCaption& c : kControlCaptions)
        if (control == c.control) return c.text;
    throw std::out_of_range("no caption for control " + std::string(control));
}

}  // namespace qv
