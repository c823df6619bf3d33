#include "app/Startup.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

#include "app/Captions.h"
#include "app/Language.h"
#include "app/pQuorvaneMainForm.h"
#include "dib/NkDIB.h"
#include "png/pngimage.h"
#include "QuorvaneVersion.h"

namespace qv {

void RegisterPictureFormats() {
    RegisterPngFormats();
    RegisterNkDIBFormats();
}

std::string EditorHelpText() {
    return "Usage: quorvane [--help | --version]\n"
           "\n"
           "The editor for clock faces (.scl files): load six part pictures, pick the\n"
           "transparent colour, place the time and the date, and export the clock file.\n"
           "\n"
           "  --help     print this text and exit\n"
           "  --version  print the version and exit\n"
           "\n"
           "Qt's own options (such as -platform NAME) are accepted too.\n";
}

std::string EditorVersionText() {
    return std::string("quorvane ") + kVersion + "\n";
}

std::optional<int> AnswerInfoOption(const std::vector<std::string>& args, std::ostream& out) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << EditorHelpText();
            return 0;
        }
        if (arg == "--version") {
            out << EditorVersionText();
            return 0;
        }
    }
    return std::nullopt;
}

void SetUpApplication() {
    const QString title = QString::fromUtf8(kApplicationTitle);
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    InstallTranslations();
    // The window's controls are placed by pixel; Fusion draws them the same on every desktop.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(style);
    }
    // A metric-compatible proportional Gothic where the window's face is not installed.
    QFont::insertSubstitution(QString::fromUtf8(kWindowFontFace),
                              QString::fromUtf8(kWindowFontStandIn));
}

}  // namespace qv
