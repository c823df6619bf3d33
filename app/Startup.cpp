#include "app/Startup.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <QTimer>

#include "app/Captions.h"
#include "app/Language.h"
#include "app/PageLayout.h"
#include "app/MainWindow.h"
#include "QuorvaneVersion.h"

namespace qv {

std::string EditorHelpText() {
    return "Usage: quorvane [FILE.quorvane | FILE.scl]\n"
           "       quorvane --help | --version\n"
           "\n"
           "The editor for clock faces (.scl files): load six part pictures, pick the\n"
           "transparent colour, place the time and the date, save the face as a project\n"
           "(.quorvane) and export the clock file.\n"
           "FILE, when given, opens that project or clock file to go on editing it.\n"
           "\n"
           "  --help     print this text and exit\n"
           "  --version  print the version and exit\n"
           "\n"
           "Qt's own options (such as -platform NAME) are accepted too.\n";
}

// Starts at index 1 because element 0 is the program's name. With "quorvane -- -a.scl" the "--"
// ends the options, so "-a.scl" is returned although it begins with a dash. The empty test comes
// before arg[0] and makes an empty argument count as a file name.
std::optional<std::string> FileArgument(const std::vector<std::string>& arguments) {
    bool optionsEnded = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (optionsEnded || arg.empty() || arg[0] != '-') {
            return arg;
        }
    }
    return std::nullopt;
}

void OpenFileArgument(MainWindow& form, const std::vector<std::string>& arguments) {
    const std::optional<std::string> file = FileArgument(arguments);
    if (!file) return;
    QTimer::singleShot(0, &form, [&form, name = *file] {
        form.Dispatch([&form, &name] { form.OpenFile(name); });
    });
}

std::string EditorVersionText() {
    return std::string("quorvane ") + kVersion + "\n";
}

// Expects the arguments without the program's name, unlike FileArgument, and so looks at the first
// element too.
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
    // The dialogs speak in the window's face too: a dialog is a window of its own and does not
    // take the main window's font, and the system's dialog font may be missing (on Windows
    // "MS Shell Dlg", which a Wine without Wine's own fonts answers with the first font it
    // has, DejaVu Math TeX Gyre, whose digits GDI leaves out of every field).
    QApplication::setFont(WindowFont());
}

}  // namespace qv
