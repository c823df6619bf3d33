#include "app/BackgroundWork.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QWidget>

#include <atomic>
#include <memory>

namespace qv {

BackgroundWork::BackgroundWork(QWidget* window) : QObject(window), window_(window) {}

BackgroundWork::~BackgroundWork() {
    for (const QPointer<QThread>& thread : threads_) {
        if (thread) thread->wait();
    }
}

void BackgroundWork::Ahead(std::function<void()> job) {
    QThread* thread = Track(QThread::create([job = std::move(job)] {
        try {
            job();
        } catch (...) {
        }
    }));
    thread->start(QThread::LowPriority);
}

QThread* BackgroundWork::Track(QThread* thread) {
    std::erase_if(threads_, [](const QPointer<QThread>& old) { return old.isNull(); });
    threads_.emplace_back(thread);
    // The thread goes when it has finished, also after a wait for it was given up.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    return thread;
}

bool BackgroundWork::Wait(const QString& what, std::function<void()> work) {
    const int64_t run = ++latest_;
    auto done = std::make_shared<std::atomic<bool>>(false);
    QThread* thread = Track(QThread::create([work = std::move(work), done] {
        work();
        done->store(true);
    }));

    QEventLoop loop;
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // Most pictures decode within a frame's time: those are waited for as they were before,
    // with no busy cursor flickering and no events handled in between.
    if (thread->wait(QDeadlineTimer(kQuickWait))) return done->load();

    auto progress = std::make_unique<QProgressDialog>(
        what, QCoreApplication::translate("Captions", "やめる"), 0, 0, window_);
    progress->setWindowModality(Qt::NonModal);
    progress->setMinimumDuration(kProgressDelay);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    bool cancelled = false;
    connect(progress.get(), &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    progress->setValue(0);
    // A newer run ends this wait, and its box goes.
    connect(this, &BackgroundWork::Started, &loop, [this, run, &loop, &progress] {
        if (latest_ == run) return;
        progress.reset();
        loop.quit();
    });

    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    ++waiting_;
    emit Started();
    if (!done->load() && latest_ == run) loop.exec();
    cancelled = cancelled || (progress && progress->wasCanceled());
    --waiting_;
    QGuiApplication::restoreOverrideCursor();
    // The wait ends for the thread's end, a newer run, a cancel or a quit; only the first gives
    // a result (written before done was set; the thread object may be gone already).
    return !cancelled && latest_ == run && done->load();
}

}  // namespace qv
