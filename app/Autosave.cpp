#include "app/Autosave.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/Dialogs.h"
#include "app/Language.h"
#include "app/MainWindow.h"
#include "platform/Streams.h"
#include "project/Autosave.h"
#include "words/Words.h"

namespace qv {

namespace {

// When the work was left, in local time, as the window's language writes a date and a time (a
// format of QDateTime's, translated with the window's texts).
QString LeftAt(int64_t seconds) {
    const QLocale locale(CurrentWindowLanguage() == Language::Japanese ? QLocale::Japanese : QLocale::English,
                         CurrentWindowLanguage() == Language::Japanese ? QLocale::Japan : QLocale::UnitedStates);
    return locale.toString(QDateTime::fromSecsSinceEpoch(seconds),
                           QCoreApplication::translate("Captions", "yyyy年M月d日 H:mm"));
}

}  // namespace

EditorAutosave::EditorAutosave(MainWindow& form, DialogProvider& dialogs, const std::string& root, QObject* parent)
    : QObject(parent), form_(form), dialogs_(dialogs), root_(root) {
    Start();
    quiet_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, this, &EditorAutosave::WriteWaitingChange);
    follower_ = form_.Document().Follow([this](project::DocumentChange) { DocumentChanged(); });
}

void EditorAutosave::Start() {
    try {
        writer_ = std::make_unique<project::AutosaveWriter>(root_, [this](const std::optional<Failure>& failure) {
            QMetaObject::invokeMethod(this, [this, failure] {
                Report(failure);
                emit Written();
            }, Qt::QueuedConnection);
        });
        Report(std::nullopt);
    } catch (const std::exception& error) {
        const auto* e = dynamic_cast<const Exception*>(&error);
        Report(e != nullptr ? e->Data() : TextFailure(error.what()));
    }
}

void EditorAutosave::Report(const std::optional<Failure>& failure) {
    // Said once when autosaving starts failing (with the reason and the file or folder it
    // tried), and once when it works again; not at every write between. The window is told
    // after the event that caught it, so that a box never opens inside a change.
    const bool started = failure && !lastFailure_;
    const bool stopped = !failure && lastFailure_;
    lastFailure_ = failure;
    if (started) {
        std::fprintf(stderr, "quorvane: autosave: %s\n", Describe(*failure, Language::English).c_str());
        const QString reason = QString::fromStdString(Describe(*failure, CurrentWindowLanguage()));
        QTimer::singleShot(0, this, [this, reason] {
            dialogs_.ShowWarning(&form_, QGuiApplication::applicationDisplayName(),
                                 QCoreApplication::translate("Captions", "作業内容を自動保存できません。\n%1\n"
                                                                         "このままでは、異常終了したときに作業内容が失われます。"
                                                                         "保存先を書き込めるようにするか、プロジェクトを保存してください。")
                                     .arg(reason));
        });
    }
    if (stopped) {
        const QString where = QString::fromStdString(FullPathName(root_));
        QTimer::singleShot(0, this, [this, where] {
            dialogs_.ShowWarning(&form_, QGuiApplication::applicationDisplayName(),
                                 QCoreApplication::translate("Captions", "自動保存できるようになりました (%1)。").arg(where));
        });
    }
}

EditorAutosave::~EditorAutosave() {
    form_.Document().Unfollow(follower_);
}

std::string EditorAutosave::FileName() const {
    return writer_ ? writer_->FileName() : std::string();
}

void EditorAutosave::DocumentChanged() {
    if (!writer_) Start();  // the place could not be made before: it may be writable now
    if (!writer_) return;
    if (!form_.Document().IsModified()) {
        Remove();
        return;
    }
    if (!waiting_.isValid()) waiting_.start();
    const qint64 left = kLongestWaitMs - waiting_.elapsed();
    quiet_.start(static_cast<int>(std::clamp<qint64>(left, 0, kQuietMs)));
}

void EditorAutosave::WriteWaitingChange() {
    waiting_.invalidate();
    if (!writer_) return;
    if (!form_.Document().IsModified()) {
        Remove();
        return;
    }
    const project::Document& document = form_.Document();
    writer_->Write(document.AsProject(),
                   project::AutosaveNote{document.ProjectFileName(), document.ClockFileName(), form_.Pages->currentIndex()});
}

void EditorAutosave::WriteNow() {
    if (quiet_.isActive()) {
        quiet_.stop();
        WriteWaitingChange();
    }
    if (writer_) writer_->Wait();
}

void EditorAutosave::Remove() {
    quiet_.stop();
    waiting_.invalidate();
    if (writer_) writer_->Remove();
}

void EditorAutosave::Saved() { Remove(); }
void EditorAutosave::Discarded() { Remove(); }
void EditorAutosave::Closed() { Remove(); }

void EditorAutosave::OfferLeftWork() {
    if (!writer_) return;
    std::vector<project::LeftAutosave> left = project::ClaimLeftAutosaves(root_);
    const QString caption = QGuiApplication::applicationDisplayName();
    for (project::LeftAutosave& work : left) {
        project::Project restored;
        try {
            restored = project::OpenAutosave(work.folder);
        } catch (const std::exception& error) {
            // Named as the system writes a full name (on Windows with its own separators).
            QString kept = QString::fromStdString(FullPathName(work.file));
            try {
                kept = QString::fromStdString(FullPathName(project::SetAsideLeftAutosave(work)));
            } catch (const std::exception&) {
                // Left where it is, and offered again at the next start.
            }
            form_.ShowError(QCoreApplication::translate("Captions", "自動保存された作業を読み込めません。"
                                                                    "ファイルは %1 に残してあります。\n%2")
                                .arg(kept, ErrorText(error)));
            continue;
        }
        const QString name = DocumentNameOf(work.note.projectFile, work.note.clockFile);
        const RestoreChoice choice = dialogs_.AskRestoreWork(
            &form_, caption,
            QCoreApplication::translate("Captions", "「%1」の保存されていない作業 (%2) を復元しますか?")
                .arg(name, LeftAt(work.modifiedSeconds)));
        switch (choice) {
            case RestoreChoice::Restore:
                // The window first: making it the document removes what this editor had saved.
                form_.Document().Restore(restored, work.note.projectFile, work.note.clockFile);
                if (work.note.page < form_.Pages->count()) form_.Pages->setCurrentIndex(work.note.page);
                writer_->Adopt(work);
                return;  // the others stay for the next start
            case RestoreChoice::Discard: project::DiscardLeftAutosave(work); break;
            case RestoreChoice::Later: work.lock.reset(); break;
        }
    }
}

}  // namespace qv
