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
        <source>%1 画像</source>
        <translation>%1 picture</translation>
    </message>
    <message>
        <source>文字から作る…</source>
        <translation>From a font…</translation>
    </message>
    <message>
        <source>画面に合わせる</source>
        <translation>Fit to screen</translation>
    </message>
    <message>
        <source>一覧で選んだパーツを、フォントから作ります</source>
        <translation>Makes the part selected in the list from a font</translation>
    </message>
    <message>
        <source>画面を覆う (はみ出す部分は切り取り)</source>
        <translation>Cover the screen (crop what sticks out)</translation>
    </message>
    <message>
        <source>画面に収める (余白は黒)</source>
        <translation>Fit inside the screen (black margins)</translation>
    </message>
    <message>
        <source>読み込んだ背景画像を 240 x 320 に合わせます</source>
        <translation>Fits the loaded background to 240 x 320</translation>
    </message>
    <message>
        <source>%1: %2
%3</source>
        <translation>%1: %2
%3</translation>
    </message>
    <message>
        <source>%1: %2
不透明な画素に透過色 %3 が使われています。その画素も透明になります。</source>
        <translation>%1: %2
Opaque pixels use the transparent colour %3. They become transparent too.</translation>
    </message>
    <message>
        <source>背景画像を読み込んでから合わせてください。</source>
        <translation>Load a background first, then fit it.</translation>
    </message>
    <message>
        <source>文字から作るパーツ（背景画像以外）を一覧で選んでください。</source>
        <translation>Select the part to make from a font (any but the background) in the list.</translation>
    </message>
    <message>
        <source>文字から作る</source>
        <translation>From a font</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>None</translation>
    </message>
    <message>
        <source>くっきり（透過色で抜く）</source>
        <translation>Crisp (cut out with the key colour)</translation>
    </message>
    <message>
        <source>なめらか（下地の色になじませる）</source>
        <translation>Smooth (blended into the matte colour)</translation>
    </message>
    <message>
        <source>縁をなじませる色。パーツの後ろに来る背景の色にします</source>
        <translation>The colour the edges blend into: the colour of the background behind the part</translation>
    </message>
    <message>
        <source>日曜日から順に7つか8つ、カンマで区切って</source>
        <translation>7 or 8 names from Sunday on, separated by commas</translation>
    </message>
    <message>
        <source>フォント</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>大きさ</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>文字の色</source>
        <translation>Text colour</translation>
    </message>
    <message>
        <source>幅</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>縁取り</source>
        <translation>Outline</translation>
    </message>
    <message>
        <source>透過色</source>
        <translation>Key colour</translation>
    </message>
    <message>
        <source>エッジ</source>
        <translation>Edges</translation>
    </message>
    <message>
        <source>曜日の名前</source>
        <translation>Weekday names</translation>
    </message>
    <message>
        <source>11番目の文字</source>
        <translation>Eleventh glyph</translation>
    </message>
    <message>
        <source>色は RRGGBB の16進6桁で入れてください</source>
        <translation>Enter colours as six hexadecimal digits RRGGBB</translation>
    </message>
    <message>
        <source>フォントが見つかりません</source>
        <translation>Font not found</translation>
    </message>
    <message>
        <source>%1 × %2 ピクセル</source>
        <translation>%1 × %2 pixels</translation>
    </message>
    <message>
        <source>破棄</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>元に戻す</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>やり直す</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>透過色の選択</source>
        <translation>Choose transparent colour</translation>
    </message>
    <message>
        <source>透過色を 16 進 6 桁 (RRGGBB) で入力し、Enter で決めます</source>
        <translation>Type the transparent colour as six hex digits (RRGGBB) and press Enter</translation>
    </message>
    <message>
        <source>透過色 (RRGGBB)</source>
        <translation>Transparent (RRGGBB)</translation>
    </message>
    <message>
        <source>色を選ぶ…</source>
        <translation>Choose colour…</translation>
    </message>
    <message>
        <source>中央</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>背景の左右中央に置きます</source>
        <translation>Centres it horizontally on the background</translation>
    </message>
    <message>
        <source>見本</source>
        <translation>Sample</translation>
    </message>
    <message>
        <source>現在時刻</source>
        <translation>Current time</translation>
    </message>
    <message>
        <source>日時指定</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>プレビューに表示する日時</source>
        <translation>The date and time the preview shows</translation>
    </message>
    <message>
        <source>表示倍率</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>ウィンドウに合わせる</source>
        <translation>Fit to window</translation>
    </message>
    <message>
        <source>プレビューの表示倍率</source>
        <translation>How large the preview is shown</translation>
    </message>
    <message>
        <source>このまま書き出す</source>
        <translation>Export anyway</translation>
    </message>
    <message>
        <source>戻る</source>
        <translation>Go back</translation>
    </message>
    <message>
        <source>書き出しました: %1 (%2 バイト)</source>
        <translation>Exported: %1 (%2 bytes)</translation>
    </message>
    <message>
        <source>書き出す前に確認してください:</source>
        <translation>Please check before exporting:</translation>
    </message>
    <message>
        <source>このまま書き出しますか?</source>
        <translation>Export anyway?</translation>
    </message>
    <message>
        <source>開く…</source>
        <translation>Open…</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>名前を付けて保存…</source>
        <translation>Save As…</translation>
    </message>
    <message>
        <source>Quorvane プロジェクト(*.quorvane)|*.quorvane</source>
        <translation>Quorvane projects (*.quorvane)|*.quorvane</translation>
    </message>
    <message>
        <source>プロジェクトと時計ファイル</source>
        <translation>Projects and clock files</translation>
    </message>
    <message>
        <source>無題</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>プロジェクトを保存します (Ctrl+S)</source>
        <translation>Saves the project (Ctrl+S)</translation>
    </message>
    <message>
        <source>プロジェクトを別の名前で保存します (Ctrl+Shift+S)</source>
        <translation>Saves the project under another name (Ctrl+Shift+S)</translation>
    </message>
    <message>
        <source>プロジェクト (.quorvane) か書き出した時計ファイル (.scl) を開きます (Ctrl+O)</source>
        <translation>Opens a project (.quorvane) or an exported clock file (.scl) (Ctrl+O)</translation>
    </message>
    <message>
        <source>最近使ったファイルはありません</source>
        <translation>No recent files</translation>
    </message>
    <message>
        <source>「%1」の変更は保存も書き出しもされていません。保存しますか?</source>
        <translation>The changes to “%1” have been neither saved nor exported. Save them?</translation>
    </message>
    <message>
        <source>自動保存された作業を読み込めません。ファイルは %1 に残してあります。
%2</source>
        <translation>The autosaved work cannot be read. The file is kept as %1.
%2</translation>
    </message>
    <message>
        <source>%1 の保存されていない作業を復元しますか?</source>
        <translation>Restore the unsaved work from %1?</translation>
    </message>
    <message>
        <source>yyyy年M月d日 H:mm</source>
        <translation>MMMM d, yyyy h:mm AP</translation>
    </message>
    <message>
        <source>復元</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>後で</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>文字の体裁…</source>
        <translation>Text style…</translation>
    </message>
    <message>
        <source>時刻と日付の文字をまとめて、ひとつの体裁で作ります</source>
        <translation>Makes all the text of the time and the date at once, in one style</translation>
    </message>
    <message>
        <source>定番</source>
        <translation>Classic</translation>
    </message>
    <message>
        <source>琥珀と影</source>
        <translation>Amber shadow</translation>
    </message>
    <message>
        <source>墨</source>
        <translation>Ink</translation>
    </message>
    <message>
        <source>明朝風</source>
        <translation>Serif</translation>
    </message>
    <message>
        <source>和文</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>等幅</source>
        <translation>Monospace</translation>
    </message>
    <message>
        <source>選ぶ…</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>文字の体裁</source>
        <translation>Text style</translation>
    </message>
    <message>
        <source>文字の色を 16 進 6 桁 (RRGGBB) で入力し、Enter で決めます</source>
        <translation>Type the text colour as six hex digits (RRGGBB) and press Enter</translation>
    </message>
    <message>
        <source>縁取りの色を 16 進 6 桁 (RRGGBB) で</source>
        <translation>The outline colour as six hex digits (RRGGBB)</translation>
    </message>
    <message>
        <source>付ける</source>
        <translation>On</translation>
    </message>
    <message>
        <source>影の色</source>
        <translation>Shadow colour</translation>
    </message>
    <message>
        <source>影の色を 16 進 6 桁 (RRGGBB) で</source>
        <translation>The shadow colour as six hex digits (RRGGBB)</translation>
    </message>
    <message>
        <source>なじませる色</source>
        <translation>Matte colour</translation>
    </message>
    <message>
        <source>縁をなじませる色。文字の後ろに来る背景の色にします</source>
        <translation>The colour the edges blend into: make it the colour of the background behind the text</translation>
    </message>
    <message>
        <source>入力する</source>
        <translation>Typed</translation>
    </message>
    <message>
        <source>黒い縁取り 2 px を付ける</source>
        <translation>Add a 2 px black outline</translation>
    </message>
    <message>
        <source>この体裁にします（あとで変えられます）</source>
        <translation>Use this style (you can adjust it afterwards)</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Font style</translation>
    </message>
    <message>
        <source>時刻の大きさ</source>
        <translation>Time size</translation>
    </message>
    <message>
        <source>日付の大きさ</source>
        <translation>Date size</translation>
    </message>
    <message>
        <source>影</source>
        <translation>Shadow</translation>
    </message>
    <message>
        <source>曜日の前の間隔</source>
        <translation>Gap before weekday</translation>
    </message>
    <message>
        <source>ひな形（選んでから変えられます）</source>
        <translation>Templates (choose one, then adjust it)</translation>
    </message>
    <message>
        <source>写真から作る…</source>
        <translation>New face from a photo…</translation>
    </message>
    <message>
        <source>写真を背景にして、時刻と日付の入った新しい文字盤を作ります (Ctrl+N)</source>
        <translation>Makes a new face with the time and the date on a photo as its background (Ctrl+N)</translation>
    </message>
    <message>
        <source>写真 %1 から文字盤を作れません。
%2</source>
        <translation>Cannot make a face from the photo %1.
%2</translation>
    </message>
    <message>
        <source>やめる</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>そのまま (元の大きさ)</source>
        <translation>As is (its own size)</translation>
    </message>
    <message>
        <source>%1 を読み込んでいます…</source>
        <translation>Reading %1…</translation>
    </message>
    <message>
        <source>写真を動かす</source>
        <translation>Move photo</translation>
    </message>
    <message>
        <source>背景の写真をドラッグで動かし、ホイールで拡大します</source>
        <translation>Drag the background photo to move it, turn the wheel to zoom it</translation>
    </message>
    <message>
        <source>90° 回転</source>
        <translation>Turn 90°</translation>
    </message>
    <message>
        <source>写真を右に 90° 回します</source>
        <translation>Turns the photo 90° clockwise</translation>
    </message>
    <message>
        <source>写真の拡大 (画面に収まる大きさから)</source>
        <translation>Photo zoom (from the size that fits the screen)</translation>
    </message>
    <message>
        <source>背景に写真を読み込んでから動かしてください。</source>
        <translation>Load a photo as the background first, then move it.</translation>
    </message>
    <message>
        <source>作業内容を自動保存できません。
%1
このままでは、異常終了したときに作業内容が失われます。保存先を書き込めるようにするか、プロジェクトを保存してください。</source>
        <translation>Your work cannot be saved automatically.
%1
If the editor ends unexpectedly now, the work is lost. Make the place writable, or save the project.</translation>
    </message>
    <message>
        <source>自動保存できるようになりました (%1)。</source>
        <translation>Your work is saved automatically again (%1).</translation>
    </message>
    <message>
        <source>%1: %2
%3
壊れた部分は書き出す前の確認にも出ます。</source>
        <translation>%1: %2
%3
The checks before an export show it too.</translation>
    </message>
    <message>
        <source>置き換える</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>カードに書き込む…</source>
        <translation>Write to card…</translation>
    </message>
    <message>
        <source>時計ファイルをメモリーカードの PRIVATE/AU_INOUT に書き込みます (Ctrl+Shift+E)</source>
        <translation>Writes the clock file to PRIVATE/AU_INOUT on a memory card (Ctrl+Shift+E)</translation>
    </message>
    <message>
        <source>カードに書き込む</source>
        <translation>Write to card</translation>
    </message>
    <message>
        <source>フォルダーを選ぶ…</source>
        <translation>Choose folder…</translation>
    </message>
    <message>
        <source>書き込む</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>取り出す</source>
        <translation>Eject</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>カード:</source>
        <translation>Card:</translation>
    </message>
    <message>
        <source>名前:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>カードの時計 (PRIVATE/AU_INOUT):</source>
        <translation>Faces on the card (PRIVATE/AU_INOUT):</translation>
    </message>
    <message>
        <source>カードのフォルダーを選ぶ</source>
        <translation>Choose the card&apos;s folder</translation>
    </message>
    <message>
        <source>メモリーカードが見つかりません。カードを差し込むか、フォルダーを選んでください</source>
        <translation>No memory card found. Insert the card, or choose a folder.</translation>
    </message>
    <message>
        <source>空き %1 / %2</source>
        <translation>%1 free of %2</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>同じ名前の時計がカードにあります。書き込むと置き換えます。</source>
        <translation>A face of this name is on the card; writing replaces it. </translation>
    </message>
    <message>
        <source>カードの空きが足りません (%1 必要)。</source>
        <translation>The card has too little space (%1 needed).</translation>
    </message>
    <message>
        <source>%1 はすでにカードにあります。置き換えますか?</source>
        <translation>%1 is on the card already. Replace it?</translation>
    </message>
    <message>
        <source>カードに書き込みました: %1 (%2 バイト)</source>
        <translation>Written to the card: %1 (%2 bytes)</translation>
    </message>
    <message>
        <source>カード %1 を取り出せません。
%2</source>
        <translation>The card %1 cannot be ejected.
%2</translation>
    </message>
    <message>
        <source>カードを取り出しました。抜いてもかまいません。</source>
        <translation>The card is ejected; it can be taken out.</translation>
    </message>
</context>
</TS>
