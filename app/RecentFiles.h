// The files the editor last opened or saved (projects and clock files), newest first, kept in
// the user's settings so that the open button's drop-down offers them again in the next run.
#pragma once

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

}  // namespace qv
