/*
 * Builds the filter texts, the error texts and the modal boxes the editor asks its user through.
 * Picture formats become one "description|patterns" string, which ToQtNameFilters cuts into the
 * name filters a QFileDialog takes. The open and save dialogs share the last used folder through
 * the settings: it is read before the dialog runs and kept after a file is accepted. The questions
 * with captions of their own go through AskWithButtons, which answers with a button index that
 * each caller turns into its own result. Cancelling a file or folder dialog gives nullopt.
 */
#include "app/Dialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QSettings>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QProcess>

#include <memory>

#include "app/Captions.h"
#include "app/Controls.h"
#include "app/Language.h"
#include "app/RecentFiles.h"
#include "clock/PartLoader.h"
#include "import/PictureFormats.h"

namespace qv {

namespace {

// Sizes in pixels. kPreviewSide is both the fixed side of the preview label and the limit given to
// the picture reader, so a picture read for it needs no further scaling.
constexpr int kFileDialogWidth = 860;
constexpr int kFileDialogHeight = 500;
constexpr int kPreviewSide = 200;

// Keeps empty parts and returns at least one part: "a||b" gives "a", "" and "b", and an empty text
// gives one empty part. ToQtNameFilters relies on this, since it pairs the parts by position.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The size is compared first, because the subtraction below would wrap around for a tail longer
// than the text.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The dialog opens in the folder last used (kept in the settings across runs), while it is
// there.
void StartInLastFolder(QFileDialog& dialog, const QSettings& settings) {
    const QString folder = LastFolder(settings);
    // A folder that has gone since the last run is passed over, and the dialog keeps the directory
    // it has.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
}

// Qt's own file dialog (the platform's has no room for a preview) at a size where the size and
// date columns show whole, with a preview of the picture under the cursor beside the list.
void ShowDetailsAndPreview(QFileDialog& dialog) {
    // This has to come first: the list and the layout looked up below are widgets of Qt's own
    // dialog, and a native dialog would not show the preview.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(kFileDialogWidth, kFileDialogHeight);
    // "treeView" is the object name Qt gives its detail list. If it is not found, the columns keep
    // their default widths and the rest still works. Column 0, the name, takes the width the other
    // columns leave.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < list->header()->count(); ++column)
            list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("PicturePreview"));
    preview->setFixedSize(kPreviewSide, kPreviewSide);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // The preview gets a new column at the right edge, from row 1 down to the last row, which
        // leaves row 0 as it was. With 4 rows and 3 columns it lands in column 3 and spans rows 1
        // to 3.
        grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    }
    // Each picture under the cursor is read by the editor's own readers (every format that
    // loads, HEIF and TIFF too) on a thread of the pool, so that the dialog does not wait for a
    // large photo; only the last one asked for is shown.
    auto asked = std::make_shared<int>(0);
    // The counter is raised here and compared in the queued call below, both on the interface
    // thread, so it needs no lock; the pool thread only carries the pointer. The old preview is
    // emptied at once, so it never stands beside another file's name while the new one loads.
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview, asked](const QString& path) {
        const int ask = ++*asked;
        preview->setPixmap(QPixmap());
        preview->setText(QString());
        // A folder or an empty path stops here, but it has already raised the counter, so a
        // picture still loading for the previous file is not shown late.
        if (!QFileInfo(path).isFile()) return;
        // The dialog can close and delete the label while the thread still reads; the QPointer
        // then turns null, where a plain pointer would dangle.
        const QPointer<QLabel> shown(preview);
        QThreadPool::globalInstance()->start([path, ask, asked, shown] {
            QImage picture;
            try {
                picture = ToQImage(PictureFileWithin(path.toStdString(), kPreviewSide, kPreviewSide));
            } catch (const std::exception&) {
                // Not a picture that loads, or a damaged one: no preview.
            }
            // Widgets and QPixmap belong to the interface thread, so the worker makes only a
            // QImage and hands it over in a queued call. The receiver is the application and not
            // the label, because the label may be gone by then.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [picture = std::move(picture), ask, asked, shown] {
                    // With three files passed quickly the asks are 1, 2 and 3; results 1 and 2 are
                    // dropped here in whatever order they arrive.
                    if (!shown || *asked != ask) return;
                    if (picture.isNull()) {
                        shown->setText(QCoreApplication::translate("Captions", "プレビューなし"));
                    } else {
                        shown->setPixmap(QPixmap::fromImage(picture));
                    }
                },
                Qt::QueuedConnection);
        });
    });
}

}  // namespace

// ---- Filters ----

std::string BuildPictureFilter(const std::vector<PictureFilterEntry>& formats) {
    // Formats A (png) and B (jpg, jpeg) give allPatterns "*.png;*.jpg;*.jpeg" and entries "|A
    // (*.png)|*.png|B (*.jpg;*.jpeg)|*.jpg;*.jpeg". Each entry starts with its own separator, so
    // the entries can be joined straight to the first pair. A description must not hold a "|",
    // which would shift the pairs when the string is split again.
    std::string allPatterns;
    std::string entries;
    for (const PictureFilterEntry& format : formats) {
        std::string patterns;
        for (const std::string& extension : format.extensions) {
            if (!patterns.empty()) patterns += ';';
            patterns += "*." + extension;
        }
        if (!allPatterns.empty()) allPatterns += ';';
        allPatterns += patterns;
        entries += '|' + format.description + " (" + patterns + ")|" + patterns;
    }
    return Translated(kAllPicturesCaption).toStdString() + " (" + allPatterns + ")|" +
           allPatterns + entries;
}

std::string LoadablePictureFilter() {
    std::vector<PictureFilterEntry> entries;
    for (const import::PictureFormat* format : import::LoadableFormats()) {
        const QString description = Translated(kPictureFormatDescription).arg(QString::fromUtf8(format->name));
        entries.push_back({description.toStdString(), format->extensions});
    }
    return BuildPictureFilter(entries);
}

// "B (*.jpg;*.jpeg)|*.jpg;*.jpeg" becomes "B (*.jpg *.jpeg)", and "Clock|*.a;*.b" becomes "Clock
// (*.a *.b)". Qt reads the patterns from the last parentheses and wants blanks between them.
QStringList ToQtNameFilters(const std::string& filter) {
    QStringList result;
    if (filter.empty()) return result;
    const std::vector<std::string> parts = Split(filter, '|');
    // Parts are taken two at a time; a last description without patterns is left out.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = parts[i];
        const std::string& patterns = parts[i + 1];
        std::string qtPatterns = patterns;
        for (char& c : qtPatterns) {
            if (c == ';') c = ' ';
        }
        // Compared in the form with ";", before the blanks go in, since that is how
        // BuildPictureFilter writes the patterns into a description.
        const std::string shown = "(" + patterns + ")";
        if (EndsWith(description, shown)) {
            description.resize(description.size() - shown.size());
            description += "(" + qtPatterns + ")";
        } else {
            description += " (" + qtPatterns + ")";
        }
        result.push_back(QString::fromStdString(description));
    }
    return result;
}

std::string ErrorBoxText(const std::string& message) {
    // The empty test guards back(), which is undefined on an empty string. The cast matters where
    // char is signed: the last byte of a Japanese letter, such as 0x93, would otherwise be
    // negative and sort before ".".
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}

QString ErrorText(const std::exception& error) {
    return QString::fromStdString(ErrorBoxText(DescribeException(error, CurrentWindowLanguage())));
}

// ---- QtDialogProvider ----

std::optional<std::string> QtDialogProvider::OpenPicture(QWidget* parent,
                                                         const QStringList& nameFilters) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is accepted; the loader reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Called before the filters and the folder are set, so that those settings reach Qt's own
    // dialog.
    ShowDetailsAndPreview(dialog);
    dialog.setNameFilters(nameFilters);
    if (!nameFilters.isEmpty()) dialog.selectNameFilter(nameFilters.first());
    const std::unique_ptr<QSettings> settings = EditorSettings();
    StartInLastFolder(dialog, *settings);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    // Reached only after a file was accepted, so a cancelled dialog leaves the remembered folder
    // as it was.
    KeepLastFolder(*settings, files.first());
    return QDir::toNativeSeparators(files.first()).toStdString();
}

std::optional<std::string> QtDialogProvider::SaveFile(QWidget* parent,
                                                      const QStringList& nameFilters,
                                                      const QString& defaultSuffix,
                                                      const QString& proposedFile) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters);
    dialog.setDefaultSuffix(defaultSuffix);
    // Overwriting is confirmed inside the dialog, so a caller that gets a name need not ask again.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    const std::unique_ptr<QSettings> settings = EditorSettings();
    // A proposed file with a folder starts there; a bare name in the last folder.
    if (!QFileInfo(proposedFile).isAbsolute()) StartInLastFolder(dialog, *settings);
    // Comes after the folder is set, because a bare name is taken relative to the dialog's current
    // directory.
    if (!proposedFile.isEmpty()) dialog.selectFile(proposedFile);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty()) KeepLastFolder(*settings, files.first());
    if (files.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(files.first()).toStdString();
}

void QtDialogProvider::ShowError(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void QtDialogProvider::ShowWarning(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void QtDialogProvider::StartDetached(const QString& program, const QStringList& arguments) {
    // No shell: the address is one argument. A failure to start has no visible effect.
    static_cast<void>(QProcess::startDetached(program, arguments));
}

namespace {

struct BoxButton {
    QString caption;
    QMessageBox::ButtonRole role;
};

// A modal box with buttons of our own captions; the index of the button clicked, or the escape
// button's when the box was closed.
size_t AskWithButtons(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                      const QString& text, const std::vector<BoxButton>& buttons,
                      size_t defaultButton, size_t escapeButton) {
    // defaultButton and escapeButton are indexes into buttons and must be smaller than its size.
    // The first answers the Enter key, the second Esc and closing the box.
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    std::vector<QPushButton*> added;
    // The box owns the buttons; the pointers are kept in the caller's order because the platform
    // may show the buttons in another order, by role.
    for (const BoxButton& button : buttons) added.push_back(box.addButton(button.caption, button.role));
    box.setDefaultButton(added[defaultButton]);
    box.setEscapeButton(added[escapeButton]);
    // Over the middle of the window it asks for, also before the window manager has placed that
    // window (the offer of autosaved work at the start).
    if (parent != nullptr) {
        // The box has its final size only after this, and the centring needs it. With the window's
        // middle at (500, 400) on the screen and a box of 300 by 100, whose own middle is (149,
        // 49), the box moves to (351, 351).
        box.adjustSize();
        const QWidget* window = parent->window();
        box.move(window->mapToGlobal(window->rect().center()) - box.rect().center());
    }
    box.exec();
    for (size_t i = 0; i < added.size(); ++i) {
        if (box.clickedButton() == added[i]) return i;
    }
    return escapeButton;
}

}  // namespace

UnsavedChoice QtDialogProvider::AskUnsavedChanges(QWidget* parent, const QString& caption,
                                                 const QString& text) {
    // The order must match the button list below, since the clicked index picks the choice. Enter
    // saves (0), and closing the box cancels (2), so no changes are lost by dismissing it.
    static constexpr UnsavedChoice kChoices[] = {UnsavedChoice::Save, UnsavedChoice::Discard,
                                                 UnsavedChoice::Cancel};
    const size_t clicked = AskWithButtons(
        parent, QMessageBox::Question, caption, text,
        {{QCoreApplication::translate("Captions", "保存"), QMessageBox::AcceptRole},
         {QCoreApplication::translate("Captions", "破棄"), QMessageBox::DestructiveRole},
         {QCoreApplication::translate("Captions", "キャンセル"), QMessageBox::RejectRole}},
        0, 2);
    return kChoices[clicked];
}

bool QtDialogProvider::ConfirmExport(QWidget* parent, const QString& caption,
                                     const QString& text) {
    // Going back is both the default and the escape button, so exporting despite the warnings
    // takes a deliberate choice.
    const size_t clicked = AskWithButtons(
        parent, QMessageBox::Warning, caption, text,
        {{QCoreApplication::translate("Captions", "このまま書き出す"), QMessageBox::AcceptRole},
         {QCoreApplication::translate("Captions", "戻る"), QMessageBox::RejectRole}},
        1, 1);
    return clicked == 0;
}

RestoreChoice QtDialogProvider::AskRestoreWork(QWidget* parent, const QString& caption, const QString& text) {
    // In the order of the buttons below. Closing the box means Later (2), which neither restores
    // nor discards the work.
    static constexpr RestoreChoice kChoices[] = {RestoreChoice::Restore, RestoreChoice::Discard,
                                                 RestoreChoice::Later};
    const size_t clicked = AskWithButtons(
        parent, QMessageBox::Question, caption, text,
        {{QCoreApplication::translate("Captions", "復元"), QMessageBox::AcceptRole},
         {QCoreApplication::translate("Captions", "破棄"), QMessageBox::DestructiveRole},
         {QCoreApplication::translate("Captions", "後で"), QMessageBox::RejectRole}},
        0, 2);
    return kChoices[clicked];
}

std::optional<std::string> QtDialogProvider::ChooseFolder(QWidget* parent, const QString& caption,
                                                          const QString& start) {
    const QString folder = QFileDialog::getExistingDirectory(parent, caption, start);
    // Qt reports a cancelled folder dialog as an empty string.
    if (folder.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(folder).toStdString();
}

bool QtDialogProvider::ConfirmReplace(QWidget* parent, const QString& caption, const QString& text) {
    // Index 1, cancel, answers both Enter and Esc, so a file is not replaced by a hasty key press.
    const size_t clicked = AskWithButtons(
        parent, QMessageBox::Question, caption, text,
        {{QCoreApplication::translate("Captions", "置き換える"), QMessageBox::AcceptRole},
         {QCoreApplication::translate("Captions", "キャンセル"), QMessageBox::RejectRole}},
        1, 1);
    return clicked == 0;
}

std::optional<TColor> QtDialogProvider::ChooseColour(QWidget* parent, TColor initial, const QString& title) {
    const QColor chosen = QColorDialog::getColor(
        QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)), parent, title);
    if (!chosen.isValid()) return std::nullopt;
    return RGB(static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
               static_cast<uint8_t>(chosen.blue()));
}

}  // namespace qv
