<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Captions</name>
    <message>
        <source>Step1 : 時計タイプ選択</source>
        <translation>Step1 : Clock type</translation>
    </message>
    <message>
        <source>Step2 : パーツ設定</source>
        <translation>Step2 : Parts</translation>
    </message>
    <message>
        <source>Step3 : 配置設定</source>
        <translation>Step3 : Layout</translation>
    </message>
    <message>
        <source>Step4 : 書き出し</source>
        <translation>Step4 : Export</translation>
    </message>
    <message>
        <source>デジタル時計</source>
        <translation>Digital clock</translation>
    </message>
    <message>
        <source>アナログ時計</source>
        <translation>Analog clock</translation>
    </message>
    <message>
        <source>時間表示</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>日付表示</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>「透過色選択」を押してから</source>
        <translation>Press “Transparent”, then</translation>
    </message>
    <message>
        <source>画像の透過部分をクリック→</source>
        <translation>click a see-through spot →</translation>
    </message>
    <message>
        <source>透過色選択</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>下から項目を選択すると、登録された画像が表示されます</source>
        <translation>Select an item below to see the picture loaded for it</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>↑</source>
        <translation>↑</translation>
    </message>
    <message>
        <source>↓</source>
        <translation>↓</translation>
    </message>
    <message>
        <source>←</source>
        <translation>←</translation>
    </message>
    <message>
        <source>→</source>
        <translation>→</translation>
    </message>
    <message>
        <source>時計ファイルの書き出し</source>
        <translation>Export clock file</translation>
    </message>
    <message>
        <source>書き出したsclファイルをminiSDカードの \PRIVATE\AU_INOUT</source>
        <translation>Copy the exported .scl file to the \PRIVATE\AU_INOUT</translation>
    </message>
    <message>
        <source>フォルダにコピーし、miniSDメニュー→PCフォルダから本体へ</source>
        <translation>folder of the miniSD card, then into the handset with</translation>
    </message>
    <message>
        <source>コピーしてください。</source>
        <translation>miniSD menu → PC folder.</translation>
    </message>
    <message>
        <source>Presented by</source>
        <translation>Presented by</translation>
    </message>
    <message>
        <source>背景画像</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>時間表示・数字</source>
        <translation>Time · digits</translation>
    </message>
    <message>
        <source>「0～9 , ＿ 」 画像</source>
        <translation>“0-9 , _” picture</translation>
    </message>
    <message>
        <source>時間表示・：</source>
        <translation>Time · colon</translation>
    </message>
    <message>
        <source>「：」 画像</source>
        <translation>“:” picture</translation>
    </message>
    <message>
        <source>日付表示・数字</source>
        <translation>Date · digits</translation>
    </message>
    <message>
        <source>日付表示・／</source>
        <translation>Date · slash</translation>
    </message>
    <message>
        <source>「／」 画像</source>
        <translation>“/” picture</translation>
    </message>
    <message>
        <source>日付表示・曜日</source>
        <translation>Date · weekday</translation>
    </message>
    <message>
        <source>「Sun,Mon...」 画像</source>
        <translation>“Sun,Mon...” picture</translation>
    </message>
    <message>
        <source>時計ファイル(*.scl)|*.scl</source>
        <translation>Clock files (*.scl)|*.scl</translation>
    </message>
    <message>
        <source>すべてのファイル</source>
        <translation>All pictures</translation>
    </message>
    <message>
        <source>メタファイル</source>
        <translation>Metafile</translation>
    </message>
    <message>
        <source>エンハンス メタファイル</source>
        <translation>Enhanced metafile</translation>
    </message>
    <message>
        <source>アイコン</source>
        <translation>Icon</translation>
    </message>
    <message>
        <source>ビットマップ</source>
        <translation>Bitmap</translation>
    </message>
</context>
</TS>
