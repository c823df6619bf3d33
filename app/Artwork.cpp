/*
 * Draws two pictures with QPainter on ARGB images that start fully transparent. The icon is built
 * from back to front without antialiasing, body, screen, keys, then the clock, with pens and
 * brushes looked up in one palette. The logo is laid out from left to right with antialiasing: the
 * drawn width of the name sets the place of the rule, and the rule sets what is left for the tag
 * line. The two functions share no state.
 */
#include "app/Artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace qv {

namespace {

// The sixteen standard colours of a 4-bit icon.
const QRgb kIconColours[16] = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};
// Each value is an index into kIconColours, so the two must change together: Teal = 6 picks
// qRgb(0, 128, 128).
enum IconColour { Black = 0, Navy = 4, Teal = 6, Silver = 7, Gray = 8, Red = 9, White = 15 };

QColor IconColourOf(IconColour index) {
    return QColor::fromRgb(kIconColours[index]);
}

}  // namespace

QImage MakeWindowIcon() {
    QImage icon(kIconSize, kIconSize, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    // Smoothed edges would blend neighbouring colours and so bring in shades outside the sixteen.
    p.setRenderHint(QPainter::Antialiasing, false);

    // Handset body with its screen.
    p.setPen(IconColourOf(Black));
    p.setBrush(IconColourOf(Silver));
    p.drawRect(7, 1, 17, 29);
    p.setBrush(IconColourOf(Navy));
    p.drawRect(9, 4, 13, 15);
    // Keypad rows.
    p.setPen(Qt::NoPen);
    p.setBrush(IconColourOf(Gray));
    // Left edges at x = 10, 14, 18 and tops at y = 21, 24, 27.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) p.drawRect(10 + col * 4, 21 + row * 3, 2, 1);
    }
    // Clock face on the screen: a white dial, teal rim, red hands.
    p.setPen(IconColourOf(Teal));
    p.setBrush(IconColourOf(White));
    p.drawEllipse(QPoint(15, 11), 5, 5);
    p.setPen(IconColourOf(Red));
    p.drawLine(15, 11, 15, 7);
    p.drawLine(15, 11, 18, 11);
    p.end();
    return icon;
}

QImage MakePresenterLogo() {
    QImage logo(kLogoWidth, kLogoHeight, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    const QColor navy(0, 0, 128);
    const QColor gold(212, 160, 23);

    // A small dial at the left.
    p.setPen(QPen(navy, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(15.5, 15.5), 12.5, 12.5);
    p.setPen(QPen(gold, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15.5, 15.5), QPointF(15.5, 7.5));
    p.setPen(QPen(navy, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15.5, 15.5), QPointF(21.5, 18.5));

    // The name, then a rule and a tag line.
    QFont nameFont(QStringLiteral("DejaVu Sans"));
    nameFont.setPixelSize(21);
    nameFont.setBold(true);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(nameFont);
    p.setPen(navy);
    const QRectF nameRect(36, 0, 160, kLogoHeight);
    QRectF used;
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("BRELLWICK"), &used);

    const qreal ruleX = used.right() + 8;
    p.setPen(QPen(gold, 2));
    p.drawLine(QPointF(ruleX, 6), QPointF(ruleX, kLogoHeight - 6));

    QFont tagFont(QStringLiteral("DejaVu Sans"));
    tagFont.setPixelSize(11);
    p.setFont(tagFont);
    p.setPen(QColor(64, 64, 96));
    // The longest tag line that fits beside the name.
    const QFontMetricsF metrics(tagFont);
    // The text starts at ruleX + 8 and may be room wide, so it ends at most at kLogoWidth - 2, two
    // pixels inside the image.
    const qreal room = kLogoWidth - ruleX - 10;
    // Longest first: the loop stops at the first text that fits, and when neither fits the logo
    // has no tag line.
    for (const QString& tag :
         {QStringLiteral("clock faces for handsets"), QStringLiteral("clock faces")}) {
        if (metrics.horizontalAdvance(tag) <= room) {
            p.drawText(QRectF(ruleX + 8, 0, room, kLogoHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       tag);
            break;
        }
    }
    p.end();
    return logo;
}

}  // namespace qv
