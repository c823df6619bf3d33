/*
 * Words the findings of the design check as one question to the user. Each finding becomes a line
 * built from the captions the window itself uses, and the lines are then set between a heading and
 * the closing question.
 */
#include "app/ExportWarnings.h"

#include <QCoreApplication>
#include <QStringList>

#include "app/Captions.h"
#include "app/Language.h"
#include "app/PageLayout.h"
#include "words/WarningWords.h"

namespace qv {

namespace {

// The line (time or date) as the placement page's group boxes call it.
QString LineName(Group group) {
    return Caption(group == Group::Time ? "GroupBox1" : "GroupBox2");
}

}  // namespace

QString ExportWarningLine(const DesignWarning& w) {
    const Language language = CurrentWindowLanguage();
    WarningTerms terms;
    // The slot is used directly as an index into kPartCaptions, so the table must follow the order
    // of the slots.
    terms.part = Translated(kPartCaptions[static_cast<size_t>(w.slot)].listLine).toStdString();
    terms.line = LineName(w.group).toStdString();
    terms.styleDialog = QCoreApplication::translate("Captions", "文字の体裁").toStdString();
    const QString bullet = language == Language::Japanese ? QStringLiteral("・") : QStringLiteral("• ");
    return bullet + QString::fromStdString(AsSentence(DescribeWarning(w, terms, language), language));
}

QString ExportWarningsText(const std::vector<DesignWarning>& warnings) {
    QStringList lines;
    for (const DesignWarning& w : warnings) lines << ExportWarningLine(w);
    // An empty string means there is nothing to ask. Otherwise blank lines set the findings apart
    // from the heading and the question.
    if (lines.isEmpty()) return QString();
    return QCoreApplication::translate("Captions", "書き出す前に確認してください:") + QStringLiteral("\n\n") +
           lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
           QCoreApplication::translate("Captions", "このまま書き出しますか?");
}

}  // namespace qv
