/*
 * Builds the page with the clock type and the document buttons at fixed places and passes clicks
 * on as signals, without opening or saving a file itself. The drop-down is filled on demand: when
 * the menu is about to show, the page emits RecentFilesWanted, and the receiver must call
 * ShowRecentFiles before returning, so that the lines are there when the menu appears.
 */
#include "app/TypePage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "app/PageLayout.h"

namespace qv {

namespace {

// The widest a line of the drop-down gets; longer paths give way in the middle.
constexpr int kRecentLineWidth = 420;

}  // namespace

ClockTypePage::ClockTypePage(QWidget* parent) : QWidget(parent) {
    // The main window passes this object name to Caption() for the tab's text, so it must stay a
    // caption key.
    setObjectName(QStringLiteral("TabSheet1"));
    DigitalButton =
        Place(new QRadioButton(Caption("RadioButton1"), this), "RadioButton1", 56, 48, 241, 17);
    DigitalButton->setChecked(true);
    AnalogueButton =
        Place(new QRadioButton(Caption("RadioButton2"), this), "RadioButton2", 56, 80, 241, 17);
    AnalogueButton->setEnabled(false);
    OpenButton = Place(new QToolButton(this), "OpenButton", 56, 128, 121, 25);
    OpenButton->setText(Caption("OpenButton"));
    OpenButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button itself still emits clicked; the arrow beside it opens the menu without emitting
    // OpenRequested.
    OpenButton->setPopupMode(QToolButton::MenuButtonPopup);
    OpenButton->setFocusPolicy(Qt::StrongFocus);
    OpenButton->setToolTip(QCoreApplication::translate(
        "Captions", "プロジェクト (.quorvane) か書き出した時計ファイル (.scl) を開きます (Ctrl+O)"));
    RecentMenu = new QMenu(OpenButton);
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    OpenButton->setMenu(RecentMenu);
    SaveButton = Place(new QPushButton(Caption("SaveButton"), this), "SaveButton", 185, 128, 81, 25);
    SaveButton->setToolTip(QCoreApplication::translate("Captions", "プロジェクトを保存します (Ctrl+S)"));
    SaveAsButton =
        Place(new QPushButton(Caption("SaveAsButton"), this), "SaveAsButton", 274, 128, 137, 25);
    SaveAsButton->setToolTip(QCoreApplication::translate(
        "Captions", "プロジェクトを別の名前で保存します (Ctrl+Shift+S)"));
    PhotoButton = Place(new QPushButton(Caption("PhotoButton"), this), "PhotoButton", 56, 168, 185, 25);
    PhotoButton->setToolTip(QCoreApplication::translate(
        "Captions", "写真を背景にして、時刻と日付の入った新しい文字盤を作ります (Ctrl+N)"));
    QWidget::setTabOrder(DigitalButton, AnalogueButton);
    QWidget::setTabOrder(AnalogueButton, OpenButton);
    QWidget::setTabOrder(OpenButton, SaveButton);
    QWidget::setTabOrder(SaveButton, SaveAsButton);
    QWidget::setTabOrder(SaveAsButton, PhotoButton);

    connect(OpenButton, &QToolButton::clicked, this, &ClockTypePage::OpenRequested);
    connect(SaveButton, &QPushButton::clicked, this, &ClockTypePage::SaveRequested);
    connect(SaveAsButton, &QPushButton::clicked, this, &ClockTypePage::SaveAsRequested);
    connect(PhotoButton, &QPushButton::clicked, this, &ClockTypePage::PhotoRequested);
    connect(RecentMenu, &QMenu::aboutToShow, this, &ClockTypePage::RecentFilesWanted);
}

void ClockTypePage::ShowRecentFiles(const QStringList& files) {
    // clear() deletes the actions the menu owns, and their connections go with them.
    RecentMenu->clear();
    if (files.isEmpty()) {
        RecentMenu->addAction(QCoreApplication::translate("Captions", "最近使ったファイルはありません"))
            ->setEnabled(false);
        return;
    }
    const QFontMetrics metrics(RecentMenu->font());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& file = files[i];
        // Shortened before each & is doubled, so that the width is measured on the text as shown
        // and no && pair is cut: /a&b.scl as the first file becomes "&1  /a&&b.scl", with 1 as its
        // access key.
        const QString shown =
            metrics.elidedText(QDir::toNativeSeparators(file), Qt::ElideMiddle, kRecentLineWidth);
        QAction* action = RecentMenu->addAction(
            QStringLiteral("&%1  %2").arg(i + 1).arg(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&"))));
        action->setData(file);
        action->setToolTip(QDir::toNativeSeparators(file));
        action->setEnabled(QFileInfo(file).isFile());
        // Captures the full path by value: file refers into the caller's list, which may be gone
        // by the time a line is chosen.
        connect(action, &QAction::triggered, this, [this, file] { emit RecentFileRequested(file); });
    }
}

}  // namespace qv
