#include "db/history.h"

#include <QFileInfo>

namespace {

// "LRVH": the history's own mark, beside the knowledge base's "LRVX".
constexpr std::int32_t kHistoryApplicationId = 0x4C525648;

}  // namespace

QString CompanionPathOf(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.path() + u'/' + base + extension;
}

QString HistoryPathOf(const QString& path) {
    return CompanionPathOf(path, QStringLiteral(".lorivex-history"));
}

void KeepHistory(platform::db::Database& database, const QString& path) {
    // The items' tables: their deleted rows make the trash.
    database.UseHistory(
        HistoryPathOf(path), kHistoryApplicationId, QStringLiteral("データ変更"),
        {QStringLiteral("Main"), QStringLiteral("RefDoc"), QStringLiteral("RefFile")});
}
