#include "app/Startup.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

#include "app/Captions.h"
#include "app/pQuorvaneMainForm.h"
#include "dib/NkDIB.h"
#include "png/pngimage.h"

namespace qv {

void RegisterPictureFormats() {
    RegisterPngFormats();
    RegisterNkDIBFormats();
}

void SetUpApplication() {
    const QString title = QString::fromUtf8(kApplicationTitle);
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    // The window's controls are placed by pixel; Fusion draws them the same on every desktop.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(style);
    }
    // A metric-compatible proportional Gothic where the window's face is not installed.
    QFont::insertSubstitution(QString::fromUtf8(kWindowFontFace),
                              QString::fromUtf8(kWindowFontStandIn));
}

}  // namespace qv
