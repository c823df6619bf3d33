#include "app/PageLayout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>

#include "app/Captions.h"
#include "app/Language.h"

namespace qv {

QFont WindowFont() {
    QFont font(QString::fromUtf8(kWindowFontFace));
    font.setPixelSize(kWindowFontPixels);
    return font;
}

void ShowBackslashes(QLabel* label) {
    if (CurrentWindowLanguage() != WindowLanguage::English) return;
    QFont font = label->font();
    font.setFamilies({QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
    // At the window's size now, so that the label is sized for the font it is drawn in (the
    // window's font comes later and would otherwise change only the size).
    font.setPixelSize(kWindowFontPixels);
    label->setFont(font);
    label->adjustSize();
    // The label's own metrics decide its height, whatever size hint the style gives.
    const int height = QFontMetrics(label->font()).height();
    if (label->height() < height) label->resize(label->width(), height);
}

QString Caption(const char* control) {
    return Translated(CaptionOf(control));
}

QLabel* AutoSizeLabel(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* label = Place(new QLabel(Caption(name), parent), name, left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Replaces the size Place has just set, so width and height have no lasting effect and a
    // longer translation gets the room it asks for.
    label->resize(label->sizeHint());
    return label;
}

QLabel* FixedLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                   const QString& text, Qt::Alignment alignment) {
    auto* label = Place(new QLabel(text, parent), name, left, top, width, height);
    label->setAlignment(alignment);
    return label;
}

}  // namespace qv
