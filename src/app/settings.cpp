#include "app/settings.h"

#include <QStandardPaths>

QSettings ProgramSettings() {
    return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/lorivex/lorivex.conf"),
                     QSettings::IniFormat);
}
