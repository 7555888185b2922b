/*
 * Holds the version string that the splash shows both at start-up and as the version display.
 */
#pragma once

#include <QString>

inline const QString kVersionText = QStringLiteral("System Ver.1.30 (Ver.2.00β)");
