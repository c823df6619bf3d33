#include "app/Captions.h"

#include <stdexcept>
#include <string>

namespace qv {

// clang-format off
const std::array<ControlCaption, 31> kControlCaptions = {{
    {"TabSheet1", "Step1 : 時計タイプ選択"},
    {"TabSheet3", "Step2 : パーツ設定"},
    {"TabSheet4", "Step3 : 配置設定"},
    {"TabSheet2", "Step4 : 書き出し"},
    {"RadioButton1", "デジタル時計"},
    {"RadioButton2", "アナログ時計"},
    {"Label1", "時間表示"},
    {"Label2", "日付表示"},
    {"Label9", "「透過色選択」を押してから"},
    {"Label4", "画像の透過部分をクリック→"},
    {"SpeedButton1", "透過色選択"},
    {"Label3", "下から項目を選択すると、登録された画像が表示されます"},
    {"GroupBox1", "時間表示"},
    {"GroupBox2", "日付表示"},
    {"Label5", "X"},
    {"Label6", "Y"},
    {"Label7", "X"},
    {"Label8", "Y"},
    {"SpeedButton2", "↑"},
    {"SpeedButton3", "↓"},
    {"SpeedButton4", "←"},
    {"SpeedButton5", "→"},
    {"SpeedButton6", "↑"},
    {"SpeedButton7", "↓"},
    {"SpeedButton8", "←"},
    {"SpeedButton9", "→"},
    {"Button1", "時計ファイルの書き出し"},
    {"Label10", "書き出したsclファイルをminiSDカードの \\PRIVATE\\AU_INOUT"},
    {"Label11", "フォルダにコピーし、miniSDメニュー→PCフォルダから本体へ"},
    {"Label12", "コピーしてください。"},
    {"Label13", "Presented by"},
}};

const std::array<PartCaption, kPartSlotCount> kPartCaptions = {{
    {"背景画像", "背景画像"},
    {"時間表示・数字", "「0～9 , ＿ 」 画像"},
    {"時間表示・：", "「：」 画像"},
    {"日付表示・数字", "「0～9 , ＿ 」 画像"},
    {"日付表示・／", "「／」 画像"},
    {"日付表示・曜日", "「Sun,Mon...」 画像"},
}};
// clang-format on

const char* CaptionOf(std::string_view control) {
    for (const ControlCaption& c : kControlCaptions)
        if (control == c.control) return c.text;
    throw std::out_of_range("no caption for control " + std::string(control));
}

}  // namespace qv
