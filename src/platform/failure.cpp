#include "platform/failure.h"

#include <new>
#include <utility>

namespace platform {

Failure::Failure(long number, QString detail)
    : m_number(number),
      m_detail(std::move(detail)),
      m_what("error " + std::to_string(number) +
             (m_detail.isEmpty() ? std::string() : ": " + m_detail.toStdString())) {}

QString ErrorDescription(long number) {
    // The texts the classic runtime shows, so that a failure report reads the
    // same as it always did; only the numbers the program can meet are listed.
    switch (number) {
        case 5: return QStringLiteral("プロシージャの呼び出し、または引数が不正です。");
        case 6: return QStringLiteral("オーバーフローしました。");
        case 7: return QStringLiteral("メモリが不足しています。");
        case 9: return QStringLiteral("インデックスが有効範囲にありません。");
        case 11: return QStringLiteral("0 で除算しました。");
        case 13: return QStringLiteral("型が一致しません。");
        case 51: return QStringLiteral("内部エラーです。");
        case 52: return QStringLiteral("ファイル名または番号が不正です。");
        case 53: return QStringLiteral("ファイルが見つかりません。");
        case 55: return QStringLiteral("ファイルは既に開かれています。");
        case 57: return QStringLiteral("デバイス I/O エラーです。");
        case 58: return QStringLiteral("既に同名のファイルが存在しています。");
        case 61: return QStringLiteral("ディスクの空き容量が不足しています。");
        case 62: return QStringLiteral("ファイルにこれ以上データがありません。");
        case 68: return QStringLiteral("デバイスが準備されていません。");
        case 70: return QStringLiteral("書き込みできません。");
        case 71: return QStringLiteral("ディスクが準備されていません。");
        case 75: return QStringLiteral("パス名が無効です。");
        case 76: return QStringLiteral("パスが見つかりません。");
        case 91:
            return QStringLiteral("オブジェクト変数または With ブロック変数が設定されていません。");
        case 94: return QStringLiteral("Null の使い方が不正です。");
        case 380: return QStringLiteral("プロパティの値が不正です。");
        case 35600: return QStringLiteral("インデックスが範囲を超えています。");
        case 35601: return QStringLiteral("要素が見つかりません。");
        case 35602: return QStringLiteral("キーがコレクションの他の要素と重複しています。");
        default: return GenericErrorDescription();
    }
}

QString GenericErrorDescription() {
    return QStringLiteral("アプリケーション定義またはオブジェクト定義のエラーです。");
}

long ErrorNumberOf(const std::exception& e) noexcept {
    if (const auto* failure = dynamic_cast<const Failure*>(&e)) return failure->number();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return errnum::OutOfMemory;
    return errnum::InternalError;
}

}  // namespace platform
