// The editor's autosave: after each change of the document, once the editing pauses (and at the
// latest a few seconds after the first change not yet written), the document is written as a
// project into this editor's place in the autosave folder (project/Autosave.h), in the
// background. A clean close, a save or a discard removes it; while the document equals what is
// on disk there is none. At start, the work of editors that ended without saving (a crash, a
// kill, a power cut) is offered back.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

#include "platform/Exceptions.h"

namespace qv {

class DialogProvider;
class MainWindow;
namespace project {
class AutosaveWriter;
}

class EditorAutosave : public QObject {
    Q_OBJECT
public:
    // A change is written once no other change came for this long...
    static constexpr int kQuietMs = 2000;
    // ...and never later than this after the first change not yet written, however the changes
    // keep coming.
    static constexpr int kLongestWaitMs = 3000;

    // Takes this editor's place under root (project::AutosaveFolder() in the editor) and follows
    // the changes of the window's document. Where the place cannot be made the editor runs without
    // autosave (Active() is false) and tries again at the next change. When autosaving starts
    // failing (the place cannot be made, a write fails) the window says so once, with the reason
    // and where it tried, and once more when it works again; standard error gets the first.
    EditorAutosave(MainWindow& form, DialogProvider& dialogs, const std::string& root, QObject* parent = nullptr);
    ~EditorAutosave() override;

    // Asks, over the window, about the work of each editor that ended without saving it, the
    // newest first, until one is restored: restore (it becomes the window's untitled, modified
    // document), discard (it is removed), or later (it stays and is offered at the next start).
    // An autosave that cannot be read is set aside and the error box says where it is kept.
    void OfferLeftWork();

    bool Active() const { return writer_ != nullptr; }
    // This editor's autosave file (it exists only while there is unsaved work).
    std::string FileName() const;
    // Writes the waiting change now and returns when it is on disk (tests; the close).
    void WriteNow();
    // The last failure of a background write, if any.
    const std::optional<Failure>& LastFailure() const { return lastFailure_; }

public slots:
    // The document changed: wait for the pause, or remove the autosave when the document is
    // back to what is on disk.
    void DocumentChanged();
    // The document was saved, or its changes discarded: its autosave goes.
    void Saved();
    void Discarded();
    // The window closed cleanly: the autosave goes.
    void Closed();

signals:
    // A background write finished (on the window's thread).
    void Written();

private:
    // Makes the writer of this editor's place; reports how it went.
    void Start();
    // A write (or the start) failed, or worked: tells the window when that changed.
    void Report(const std::optional<Failure>& failure);
    void WriteWaitingChange();
    void Remove();

    MainWindow& form_;
    DialogProvider& dialogs_;
    std::string root_;
    std::unique_ptr<project::AutosaveWriter> writer_;
    QTimer quiet_;
    // Runs from the first change not yet written.
    QElapsedTimer waiting_;
    std::optional<Failure> lastFailure_;
    // This autosave's place among the document's followers.
    int follower_ = 0;
};

}  // namespace qv
