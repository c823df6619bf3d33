/*
 * Reads and writes three values in a QSettings store that the caller passes in: the recent files,
 * the last folder and the window's placement. Adding a file reads the cleaned list, changes it and
 * writes it back whole.
 */
#include "app/RecentFiles.h"

#include <QFileInfo>
#include <QSettings>

namespace qv {

namespace {

// These keys name what is already stored; under a changed key the old value would no longer be
// found.
constexpr char kRecentFilesKey[] = "recentFiles";
constexpr char kLastFolderKey[] = "lastFolder";
constexpr char kWindowPlacementKey[] = "windowPlacement";

}  // namespace

std::unique_ptr<QSettings> EditorSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("quorvane"), QStringLiteral("editor"));
}

QStringList RecentFiles(const QSettings& settings) {
    QStringList files = settings.value(QLatin1String(kRecentFilesKey)).toStringList();
    // Empty entries go before the cut, so they take no place from real files.
    files.removeAll(QString());
    if (files.size() > kRecentFileCount) files.resize(kRecentFileCount);
    return files;
}

void AddRecentFile(QSettings& settings, const QString& file) {
    // A relative path would mean another file when the next run starts in a different folder.
    const QString absolute = QFileInfo(file).absoluteFilePath();
    QStringList files = RecentFiles(settings);
    // Removing before prepending keeps one entry per path, compared as text. A new sixth file
    // pushes out the oldest.
    files.removeAll(absolute);
    files.prepend(absolute);
    if (files.size() > kRecentFileCount) files.resize(kRecentFileCount);
    settings.setValue(QLatin1String(kRecentFilesKey), files);
}

QString LastFolder(const QSettings& settings) {
    return settings.value(QLatin1String(kLastFolderKey)).toString();
}

void KeepLastFolder(QSettings& settings, const QString& file) {
    settings.setValue(QLatin1String(kLastFolderKey), QFileInfo(file).absolutePath());
}

QByteArray WindowPlacement(const QSettings& settings) {
    return settings.value(QLatin1String(kWindowPlacementKey)).toByteArray();
}

void KeepWindowPlacement(QSettings& settings, const QByteArray& placement) {
    settings.setValue(QLatin1String(kWindowPlacementKey), placement);
}

}  // namespace qv
