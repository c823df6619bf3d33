#include "app/ExportWarnings.h"

#include <QCoreApplication>
#include <QStringList>

#include "app/Captions.h"
#include "app/PageLayout.h"
#include "clock/DesignCheck.h"
#include "clock/Screen.h"

namespace qv {

QString ExportWarningsText(const ClockDesign& design) {
    QStringList lines;
    for (const DesignWarning& w : CheckDesign(design)) {
        const QString part = Translated(kPartCaptions[static_cast<size_t>(w.slot)].listLine);
        switch (w.kind) {
            case DesignWarningKind::PartNotLoaded:
                lines << QCoreApplication::translate("Captions", "・%1 が読み込まれていません。").arg(part);
                break;
            case DesignWarningKind::ColumnsDropped:
                lines << QCoreApplication::translate(
                             "Captions", "・%1 の幅 %2 は %3 文字で割り切れません。右端の %4 列は使われません。")
                             .arg(part)
                             .arg(w.width)
                             .arg(kPartSlots[static_cast<size_t>(w.slot)].glyphCount)
                             .arg(w.dropped);
                break;
            case DesignWarningKind::BackgroundNotScreenSize:
                lines << QCoreApplication::translate("Captions", "・背景画像が %1 x %2 です (画面は %3 x %4)。")
                             .arg(w.width)
                             .arg(w.height)
                             .arg(kScreenWidth)
                             .arg(kScreenHeight);
                break;
            case DesignWarningKind::GroupOutside:
                lines << QCoreApplication::translate("Captions", "・%1 が背景からはみ出しています。")
                             .arg(Caption(w.group == Group::Time ? "GroupBox1" : "GroupBox2"));
                break;
            case DesignWarningKind::LowContrast:
            case DesignWarningKind::LineHeightsDiffer:
                break;
        }
    }
    if (lines.isEmpty()) return QString();
    return QCoreApplication::translate("Captions", "書き出す前に確認してください:") + QStringLiteral("\n\n") +
           lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
           QCoreApplication::translate("Captions", "このまま書き出しますか?");
}

}  // namespace qv
