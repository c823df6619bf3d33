// What the editor keeps in the user's settings for the next run: the files it last opened or
// saved (projects and clock files, newest first, offered again by the open button's drop-down),
// the file dialogs' last folder and the window's placement.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace qv {

// How many files the list keeps.
inline constexpr int kRecentFileCount = 5;

// The editor's settings: the user's configuration folder, "quorvane/editor.conf" there.
std::unique_ptr<QSettings> EditorSettings();

// The files in the settings, newest first (at most kRecentFileCount).
QStringList RecentFiles(const QSettings& settings);

// Puts the file (made absolute) first in the list; an earlier place of the same file goes, and
// so does whatever falls beyond kRecentFileCount.
void AddRecentFile(QSettings& settings, const QString& file);

// The folder of the file last opened or saved through a file dialog; empty before the first.
QString LastFolder(const QSettings& settings);
// Keeps the file's folder as the last one.
void KeepLastFolder(QSettings& settings, const QString& file);

// The window's size, place and maximised state as QWidget::saveGeometry gives them, kept when
// it closes; empty before the first close.
QByteArray WindowPlacement(const QSettings& settings);
void KeepWindowPlacement(QSettings& settings, const QByteArray& placement);

}  // namespace qv
