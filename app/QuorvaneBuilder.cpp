// Quorvane: the editor for clock faces. Takes no arguments, reads no settings.
#include <QApplication>

#include "app/Dialogs.h"
#include "app/Startup.h"
#include "app/pQuorvaneMainForm.h"

int main(int argc, char* argv[]) {
    qv::RegisterPictureFormats();
    QApplication application(argc, argv);
    qv::SetUpApplication();

    qv::QtDialogProvider dialogs;
    qv::TForm1 form(dialogs);
    form.show();
    return QApplication::exec();
}
