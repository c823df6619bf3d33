#include "app/ClockDrop.h"

#include <QMimeData>
#include <QUrl>

namespace qv {

std::optional<std::string> DroppedClockFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
    const QUrl url = data->urls().first();
    if (!url.isLocalFile()) return std::nullopt;
    const QString file = url.toLocalFile();
    if (!file.endsWith(QStringLiteral(".") + QLatin1String(kClockFileSuffix), Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    return file.toStdString();
}

}  // namespace qv
