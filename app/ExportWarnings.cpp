#include "app/ExportWarnings.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>

#include "app/Captions.h"
#include "app/ColourField.h"
#include "app/Language.h"
#include "app/PageLayout.h"
#include "clock/Screen.h"

namespace qv {

namespace {

// The line (time or date) as the placement page's group boxes call it.
QString LineName(Group group) {
    return Caption(group == Group::Time ? "GroupBox1" : "GroupBox2");
}

}  // namespace

QString ExportWarningLine(const DesignWarning& w) {
    const QString part = Translated(kPartCaptions[static_cast<size_t>(w.slot)].listLine);
    switch (w.kind) {
        case DesignWarningKind::PictureDamaged:
            return QCoreApplication::translate("Captions", "・%1: %2")
                .arg(part, QString::fromStdString(Describe(w.damage, CurrentWindowLanguage())));
        case DesignWarningKind::PartNotLoaded:
            return QCoreApplication::translate("Captions", "・%1 が読み込まれていません。").arg(part);
        case DesignWarningKind::ColumnsDropped:
            return QCoreApplication::translate(
                       "Captions", "・%1 の幅 %2 は %3 文字で割り切れません。右端の %4 列は使われません。")
                .arg(part)
                .arg(w.width)
                .arg(kPartSlots[static_cast<size_t>(w.slot)].glyphCount)
                .arg(w.dropped);
        case DesignWarningKind::BackgroundNotScreenSize:
            return QCoreApplication::translate("Captions", "・背景画像が %1 x %2 です (画面は %3 x %4)。")
                .arg(w.width)
                .arg(w.height)
                .arg(kScreenWidth)
                .arg(kScreenHeight);
        case DesignWarningKind::GroupOutside:
            return QCoreApplication::translate("Captions", "・%1 が背景からはみ出しています。").arg(LineName(w.group));
        case DesignWarningKind::LowContrast:
            // The figure to one decimal, rounded down so that a ratio just under 3 never reads "3.0".
            return QCoreApplication::translate(
                       "Captions",
                       "・%1 の文字色 %2 は背景とのコントラストが %3:1 しかありません (文字の %4% で 3:1 未満)。"
                       "「文字の体裁」で縁取りか影を付けると読みやすくなります。")
                .arg(LineName(w.group), HexColour(w.fill))
                .arg(std::floor(w.contrast * 10) / 10, 0, 'f', 1)
                .arg(std::lround(w.share * 100));
        case DesignWarningKind::LineHeightsDiffer:
            return QCoreApplication::translate("Captions", "・%1 のパーツの高さがそろっていません。")
                .arg(LineName(w.group));
    }
    return QString();
}

QString ExportWarningsText(const ClockDesign& design) {
    QStringList lines;
    for (const DesignWarning& w : CheckDesign(design)) lines << ExportWarningLine(w);
    if (lines.isEmpty()) return QString();
    return QCoreApplication::translate("Captions", "書き出す前に確認してください:") + QStringLiteral("\n\n") +
           lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
           QCoreApplication::translate("Captions", "このまま書き出しますか?");
}

}  // namespace qv
