// Quorvane: the editor for clock faces. Opens the project or clock file named on its command
// line, if any; its settings hold the files last used. Autosaves the unsaved work, and offers
// back what an editor that ended without saving left.
#include <QApplication>
#include <QTimer>

#include <sstream>
#include <string>
#include <vector>

#include "app/Autosave.h"
#include "app/Dialogs.h"
#include "app/Startup.h"
#include "app/MainWindow.h"
#include "platform/System.h"
#include "project/Autosave.h"

int main(int argc, char* argv[]) {
    // --help and --version answer without a display; on Windows, where the editor has no
    // console of its own, in the console they were typed in.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::ostringstream info;
    if (const std::optional<int> status = qv::AnswerInfoOption(args, info)) {
        qv::sys::WriteStandardOutput(info.str());
        return *status;
    }

    QApplication application(argc, argv);
    qv::SetUpApplication();

    qv::QtDialogProvider dialogs;
    qv::MainWindow form(dialogs);
    form.RestorePlacement();
    form.show();
    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments()) arguments.push_back(argument.toStdString());
    qv::OpenFileArgument(form, arguments);
    qv::EditorAutosave autosave(form, dialogs, qv::project::AutosaveFolder());
    // Asked once the window is on screen, after the file of the command line was opened.
    QTimer::singleShot(0, &form, [&] { form.Dispatch([&] { autosave.OfferLeftWork(); }); });
    const int status = QApplication::exec();
    autosave.Closed();
    return status;
}
