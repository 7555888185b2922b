/*
 * Keeps the message-box captions in one place, as inline constants that every including file
 * shares as single objects.
 */
#pragma once
// The message-box titles of the program.

#include <QString>

namespace title {
// ReportError puts this on each full report, while ShowShortFailure takes its title from the
// caller.
inline const QString Failure = QStringLiteral("LORIVEX 障害対策部");
// Main uses this for its warning that the RefFile folder is absent, which does not stop the
// start-up.
inline const QString Operation = QStringLiteral("LORIVEX システム運用部");
inline const QString Audit = QStringLiteral("LORIVEX システム監査部");
inline const QString Investigation = QStringLiteral("LORIVEX データ調査分析部");
inline const QString LinkInfo = QStringLiteral("LORIVEX リンク情報管理部");
inline const QString MainData = QStringLiteral("LORIVEX 定義データ管理部");
inline const QString RefDocData = QStringLiteral("LORIVEX 文献データ管理部");
inline const QString RefFileData = QStringLiteral("LORIVEX ファイルデータ管理部");
// This title and the next two are bare words, without the LORIVEX prefix of those above.
inline const QString ShortMain = QStringLiteral("定義");
inline const QString ShortRefDoc = QStringLiteral("文献");
inline const QString ShortRefFile = QStringLiteral("FILE");
inline const QString Intelligence = QStringLiteral("LORIVEX 諜報部");
inline const QString Disclosure = QStringLiteral("LORIVEX 情報公開部");
inline const QString Developer = QStringLiteral("LORIVEX 開発者 / VELMIRA");
inline const QString Convert = QStringLiteral("データベースコンバート処理");
inline const QString Extract = QStringLiteral("特定文字列抽出処理");
// A box without a title of its own shows the application's title.
inline const QString Application = QStringLiteral("LORIVEX");
}  // namespace title
