/*
 * Keeps two search switches in the program's settings, reading them afresh on each call and
 * writing both through one helper.
 */
#include "search/findsettings.h"

#include "app/settings.h"

namespace {

const QString kFileTextsKey = QStringLiteral("search/fileTexts");
const QString kKanaKey = QStringLiteral("search/ignoreKana");

void Remember(const QString& key, bool on) {
    // sync() writes the change out now, not whenever Qt next flushes.
    QSettings settings = ProgramSettings();
    settings.setValue(key, on);
    settings.sync();
}

}  // namespace

bool SearchesFileTexts() {
    return ProgramSettings().value(kFileTextsKey, false).toBool();
}

void SetSearchesFileTexts(bool on) {
    Remember(kFileTextsKey, on);
}

bool SearchIgnoresKana() {
    return ProgramSettings().value(kKanaKey, false).toBool();
}

void SetSearchIgnoresKana(bool on) {
    Remember(kKanaKey, on);
}
