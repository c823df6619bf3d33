// Work that takes long (decoding a picture) runs on a thread of its own while the window's event
// loop goes on: the window repaints, its timers fire and a person can ask for something else.
// The caller waits for the result as it would for a dialog. Work that takes longer than a
// moment shows a busy cursor while it runs, and a progress box once it takes over a second. A run started while another one is
// waited for replaces it: the older result is dropped. The work gets values (a copy of the
// design), never the window's own objects, since it runs beside them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace qv {

class BackgroundWork : public QObject {
    Q_OBJECT
public:
    // Work done within this many milliseconds is simply waited for.
    static constexpr int kQuickWait = 20;
    // The progress box shows after this many milliseconds.
    static constexpr int kProgressDelay = 1000;

    // The progress box belongs to the window.
    explicit BackgroundWork(QWidget* window);
    // Waits for the work that still runs, which may hold values of the window's.
    ~BackgroundWork() override;

    // Runs job on a thread of its own and waits for it with the event loop running. Gives its
    // result; nothing when a later Run replaced it, the person cancelled it or the application
    // is quitting. What the job raises is raised here.
    template <typename T>
    std::optional<T> Run(const QString& what, std::function<T()> job) {
        auto result = std::make_shared<std::optional<T>>();
        auto error = std::make_shared<std::exception_ptr>();
        const bool finished = Wait(what, [job = std::move(job), result, error] {
            try {
                *result = job();
            } catch (...) {
                *error = std::current_exception();
            }
        });
        if (!finished) return std::nullopt;
        if (*error) std::rethrow_exception(*error);
        return std::move(*result);
    }

    // Runs job on a thread of its own without waiting for it, with no cursor and no box: work
    // done ahead of a request (the quick copy of a new background photo, made while the person
    // turns to framing it), whose result the work keeps where the later request finds it.
    // What it raises is dropped: the request does the work again and reports it.
    void Ahead(std::function<void()> job);

    // Whether a run is being waited for.
    bool Running() const { return waiting_ > 0; }

signals:
    // A run began to be waited for with the event loop running (it took longer than a
    // moment); tests start a rival run from here.
    void Started();

private:
    // Keeps the thread until it has finished (the destructor waits for those still running).
    QThread* Track(QThread* thread);
    // Runs work on a new thread and waits; true when it finished and is still the latest run.
    bool Wait(const QString& what, std::function<void()> work);

    QWidget* window_;
    int64_t latest_ = 0;
    int waiting_ = 0;
    std::vector<QPointer<QThread>> threads_;
};

}  // namespace qv
