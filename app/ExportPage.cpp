/*
 * Lays out the export page and turns its clicks into signals, without saving or exporting anything
 * itself. The constructor places the widgets at fixed positions, sets the tab order and forwards
 * each button to a signal of the page, so the work is left to whoever connects to them. The result
 * line works the other way round: ShowExported fills it once a file has been written, and
 * ClearExported empties it.
 */
#include "app/ExportPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "app/Artwork.h"
#include "app/Captions.h"
#include "app/PageLayout.h"

namespace qv {

ClockExportPage::ClockExportPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet2"));
    // Here and below the first text is the caption's key and the second the object name. They need
    // not match the member: ExportButton goes by "Button1" in both.
    ExportSaveButton = Place(new QPushButton(Caption("ExportSaveButton"), this), "ExportSaveButton",
                             131, 32, 81, 25);
    ExportSaveButton->setToolTip(QCoreApplication::translate("Captions", "プロジェクトを保存します (Ctrl+S)"));
    ExportSaveAsButton = Place(new QPushButton(Caption("ExportSaveAsButton"), this),
                               "ExportSaveAsButton", 220, 32, 137, 25);
    ExportSaveAsButton->setToolTip(QCoreApplication::translate(
        "Captions", "プロジェクトを別の名前で保存します (Ctrl+Shift+S)"));
    ExportButton = Place(new QPushButton(Caption("Button1"), this), "Button1", 160, 72, 161, 25);
    // The line has a fixed width of 457 pixels, which is why ShowExported shortens the path to
    // fit.
    ExportResultLabel = Place(new QLabel(this), "ExportResultLabel", 16, 104, 457, 16);
    ExportResultLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    CopyHintLabel1 = AutoSizeLabel(this, "Label10", 88, 128, 316, 12);
    CopyHintLabel2 = AutoSizeLabel(this, "Label11", 88, 144, 309, 12);
    CopyHintLabel3 = AutoSizeLabel(this, "Label12", 88, 160, 98, 12);
    CardButton = Place(new QPushButton(QCoreApplication::translate("Captions", "カードに書き込む…"), this),
                       "CardButton", 160, 184, 161, 25);
    CardButton->setToolTip(QCoreApplication::translate(
        "Captions", "時計ファイルをメモリーカードの PRIVATE/AU_INOUT に書き込みます (Ctrl+Shift+E)"));
    PresentedByLabel = AutoSizeLabel(this, "Label13", 88, 256, 67, 12);
    Brellwick = Place(new TImage(this), "Brellwick", 88, 274, kLogoWidth, kLogoHeight);
    Brellwick->SetPicture(MakePresenterLogo());
    Brellwick->setCursor(Qt::PointingHandCursor);
    BrellwickURL = FixedLabel(this, "BrellwickURL", 88, 304, 307, 12,
                              QString::fromUtf8(kPresenterAddress),
                              Qt::AlignHCenter | Qt::AlignVCenter);
    BrellwickURL->setCursor(Qt::PointingHandCursor);
    QFont addressFont(QString::fromUtf8(kWindowFontFace));
    addressFont.setPixelSize(kAddressFontPixels);
    BrellwickURL->setFont(addressFont);
    QPalette addressPalette = BrellwickURL->palette();
    // clNavy is a packed colour value, so it is taken apart into red, green and blue for QColor.
    addressPalette.setColor(QPalette::WindowText,
                            QColor(GetRValue(clNavy), GetGValue(clNavy), GetBValue(clNavy)));
    BrellwickURL->setPalette(addressPalette);

    // Each call links just two widgets, so the pairs are chained in order: save, save as, export,
    // card.
    QWidget::setTabOrder(ExportSaveButton, ExportSaveAsButton);
    QWidget::setTabOrder(ExportSaveAsButton, ExportButton);
    QWidget::setTabOrder(ExportButton, CardButton);

    connect(ExportSaveButton, &QPushButton::clicked, this, &ClockExportPage::SaveRequested);
    connect(ExportSaveAsButton, &QPushButton::clicked, this, &ClockExportPage::SaveAsRequested);
    connect(ExportButton, &QPushButton::clicked, this, &ClockExportPage::ExportRequested);
    connect(CardButton, &QPushButton::clicked, this, &ClockExportPage::CardRequested);
    // The address sent is the text of the label under the logo, so what is opened is what the page
    // shows.
    connect(Brellwick, &TImage::Click, this, [this] { emit AddressClicked(BrellwickURL->text()); });
}

void ClockExportPage::ShowExported(const std::string& fileName) {
    // The size is read from the disk here, so the file must be completely written before this is
    // called.
    const QFileInfo written(QString::fromStdString(fileName));
    const QString path = QDir::toNativeSeparators(written.absoluteFilePath());
    const QString size = QLocale().toString(written.size());
    const QString text = QCoreApplication::translate("Captions", "書き出しました: %1 (%2 バイト)");
    const QFontMetrics metrics(ExportResultLabel->font());
    // The room for the path is what the rest of the line leaves: the text is measured with an
    // empty path and the real size. If that takes 120 of the 457 pixels, the path is shortened to
    // 337.
    const int room =
        ExportResultLabel->width() - metrics.horizontalAdvance(text.arg(QString(), size));
    // Both values go in with one arg call, so a path that itself holds "%2" is not taken for a
    // placeholder.
    ExportResultLabel->setText(text.arg(metrics.elidedText(path, Qt::ElideMiddle, room), size));
    ExportResultLabel->setToolTip(text.arg(path, size));
}

void ClockExportPage::ClearExported() {
    ExportResultLabel->clear();
    // The tooltip is set apart from the text, so it has to be emptied too, or the old path would
    // still appear under the mouse.
    ExportResultLabel->setToolTip(QString());
}

}  // namespace qv
