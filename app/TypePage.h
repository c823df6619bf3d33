// The window's first page (TabSheet1): the clock type, and the document's buttons: open a
// project or a clock file (with a drop-down of the files last used), save and save as; and the
// start of a new face from a photo.
#pragma once

#include <QStringList>
#include <QWidget>

class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace qv {

class ClockTypePage : public QWidget {
    Q_OBJECT
public:
    explicit ClockTypePage(QWidget* parent = nullptr);

    // Only the digital clock can be built; the analogue one is shown disabled.
    QRadioButton* DigitalButton = nullptr;
    QRadioButton* AnalogueButton = nullptr;
    // Opens a project or a clock file in place of the design; its arrow drops down RecentMenu.
    QToolButton* OpenButton = nullptr;
    QMenu* RecentMenu = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* SaveAsButton = nullptr;
    // Starts a new face from a photo (the window's Ctrl+N).
    QPushButton* PhotoButton = nullptr;

    // Fills the drop-down with the files, newest first: each line shows the file's full path;
    // a file that is no longer there is shown disabled. An empty list shows one disabled line.
    void ShowRecentFiles(const QStringList& files);

signals:
    void OpenRequested();
    // A file of the drop-down was chosen.
    void RecentFileRequested(const QString& file);
    void SaveRequested();
    void SaveAsRequested();
    void PhotoRequested();
    // The drop-down is about to show: fill it (ShowRecentFiles).
    void RecentFilesWanted();
};

}  // namespace qv
