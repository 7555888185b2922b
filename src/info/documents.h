#pragma once
// The two text documents that come with the program, in its program folder,
// opened with the application the desktop associates with them.

#include <QString>

inline const QString kReadmeFile = QStringLiteral("Readme.txt");
inline const QString kReferenceFile = QStringLiteral("LORIVEX 機能仕様.txt");

// Opens gstrCurDir/fileName; when no ordinary file is there, says
// "『fileName』が見つかりませんでした。" instead.
void OpenDocument(const QString& fileName);
