// What the editor window asks of the desktop: the open-picture and save dialogs, the error box
// and starting a program. Behind one interface, so that tests can answer in place of a user.
#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/Graphics.h"

class QWidget;

namespace qv {

// What the user wants done with changes that were neither saved nor exported.
enum class UnsavedChoice { Save, Discard, Cancel };
// What the user wants done with the work an editor left unsaved when it ended: take it back now,
// throw it away, or decide at the next start.
enum class RestoreChoice { Restore, Discard, Later };

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    // The open-picture dialog with Qt name filters (the first one selected). The chosen file
    // name (UTF-8; it need not exist) or nothing when cancelled.
    virtual std::optional<std::string> OpenPicture(QWidget* parent,
                                                   const QStringList& nameFilters) = 0;
    // The save dialog (for projects and clock files alike): the suffix is added to a name typed without one; an existing file is
    // only chosen after the user agreed to overwrite it. proposedFile (when not empty) is the
    // file the dialog starts with.
    virtual std::optional<std::string> SaveFile(QWidget* parent, const QStringList& nameFilters,
                                                const QString& defaultSuffix,
                                                const QString& proposedFile) = 0;
    // A modal box with the error icon and an OK button.
    virtual void ShowError(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A modal box with the warning icon and an OK button; by default the error box.
    virtual void ShowWarning(QWidget* parent, const QString& caption, const QString& text) {
        ShowError(parent, caption, text);
    }
    // Starts the program with the arguments, detached; waits for nothing, reports nothing.
    virtual void StartDetached(const QString& program, const QStringList& arguments) = 0;
    // Asks whether changes that were neither saved nor exported are to be saved first, discarded, or
    // whether the action that would lose them is cancelled (also when the box is closed).
    virtual UnsavedChoice AskUnsavedChanges(QWidget* parent, const QString& caption,
                                            const QString& text) = 0;
    // The colour dialog, starting at the colour; the chosen colour, or nothing when cancelled.
    virtual std::optional<TColor> ChooseColour(QWidget* parent, TColor initial) = 0;
    // Shows what looks wrong before an export; true to export anyway, false to go back.
    virtual bool ConfirmExport(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Asks whether autosaved work is restored, discarded or kept for later (also when the box is
    // closed).
    virtual RestoreChoice AskRestoreWork(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The folder dialog, starting at the folder; the chosen folder (UTF-8), or nothing when
    // cancelled.
    virtual std::optional<std::string> ChooseFolder(QWidget* /*parent*/, const QString& /*caption*/,
                                                    const QString& /*start*/) {
        return std::nullopt;
    }
    // Asks whether a file is replaced; true to replace it (false also when the box is closed).
    virtual bool ConfirmReplace(QWidget* /*parent*/, const QString& /*caption*/, const QString& /*text*/) {
        return false;
    }
};

// The real dialogs: QFileDialog, QMessageBox, QColorDialog and QProcess::startDetached.
class QtDialogProvider : public DialogProvider {
public:
    std::optional<std::string> OpenPicture(QWidget* parent,
                                           const QStringList& nameFilters) override;
    std::optional<std::string> SaveFile(QWidget* parent, const QStringList& nameFilters,
                                        const QString& defaultSuffix,
                                        const QString& proposedFile) override;
    void ShowError(QWidget* parent, const QString& caption, const QString& text) override;
    void ShowWarning(QWidget* parent, const QString& caption, const QString& text) override;
    void StartDetached(const QString& program, const QStringList& arguments) override;
    UnsavedChoice AskUnsavedChanges(QWidget* parent, const QString& caption,
                                    const QString& text) override;
    std::optional<TColor> ChooseColour(QWidget* parent, TColor initial) override;
    bool ConfirmExport(QWidget* parent, const QString& caption, const QString& text) override;
    RestoreChoice AskRestoreWork(QWidget* parent, const QString& caption, const QString& text) override;
    std::optional<std::string> ChooseFolder(QWidget* parent, const QString& caption, const QString& start) override;
    bool ConfirmReplace(QWidget* parent, const QString& caption, const QString& text) override;
};

// One format in the open-picture dialog: its description as shown and its extensions (lower
// case, no dot).
struct PictureFilterEntry {
    std::string description;
    std::vector<std::string> extensions;
};
// The open-picture dialog's filter in the "description|patterns|description|patterns" form:
// first every extension together under kAllPicturesCaption, then one entry per format, in the
// list's order.
std::string BuildPictureFilter(const std::vector<PictureFilterEntry>& formats);
// The filter of the formats that load (import/PictureFormats.h), each described as
// "<name> 画像" in the window's language.
std::string LoadablePictureFilter();

// A "description|patterns|..." filter as Qt name filters: "description (pattern pattern)".
// A description that already ends in its patterns in parentheses keeps them, with the ";"
// between patterns turned into blanks.
QStringList ToQtNameFilters(const std::string& filter);

// The text of the error box: the message with "." appended when its last byte sorts after "."
// (so a message ending in a letter, a digit or a Japanese character gets a full stop, one
// ending in "." or "!" does not).
std::string ErrorBoxText(const std::string& message);

// The error box's text for anything thrown, worded in the window's language
// (CurrentWindowLanguage) and ended as ErrorBoxText ends it.
QString ErrorText(const std::exception& error);

}  // namespace qv
