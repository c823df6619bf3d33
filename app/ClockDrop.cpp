/*
 * Accepts a drop only when it carries exactly one URL, that URL is a local file and its name ends
 * in a known suffix.
 */
#include "app/ClockDrop.h"

#include <QMimeData>
#include <QUrl>

#include "project/ProjectFile.h"

namespace qv {

std::optional<std::string> DroppedDocument(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
    const QUrl url = data->urls().first();
    if (!url.isLocalFile()) return std::nullopt;
    const QString file = url.toLocalFile();
    const QString suffixes[] = {QStringLiteral(".") + QLatin1String(kClockFileSuffix),
                                QLatin1String(project::kExtension)};
    for (const QString& suffix : suffixes) {
        // The suffix is matched with its dot, so "A.SCL" passes and "myscl" does not.
        if (file.endsWith(suffix, Qt::CaseInsensitive)) {
            return file.toStdString();
        }
    }
    return std::nullopt;
}

}  // namespace qv
