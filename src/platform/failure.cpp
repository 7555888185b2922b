/*
 * Turns an error number into a throwable failure, a number into the text a user sees, and a caught
 * exception back into a number. A Failure is built with its number and a detail for diagnostics; a
 * handler passes it to ErrorNumberOf and then looks the number up with ErrorDescription. The
 * lookup searches a constant table sorted by number, and numbers missing there share one generic
 * text.
 */
#include "platform/failure.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

namespace platform {

// The summary reads m_detail, not the parameter, which has already been moved from by then. This
// works because m_detail is declared before m_what and so is initialised first. Number 53 with
// detail "open a" gives "error 53: open a"; an empty detail gives just "error 53".
Failure::Failure(long number, QString detail)
    : m_number(number),
      m_detail(std::move(detail)),
      m_what("error " + std::to_string(number) +
             (m_detail.isEmpty() ? std::string() : ": " + m_detail.toStdString())) {}

namespace {

struct Description {
    long number;
    const char16_t* text;
};

// The texts the classic runtime shows, so that a failure report reads the same
// as it always did; only the numbers the program can meet are listed. The
// database layer's refusals (3000s, platform/db/dberrors.h) that a user can
// do something about say what and what to do, and so do the program's own
// (1000s); the others keep the generic text.
constexpr Description kDescriptions[] = {
    {5, u"プロシージャの呼び出し、または引数が不正です。"},
    {6, u"オーバーフローしました。"},
    {7, u"メモリが不足しています。"},
    {9, u"インデックスが有効範囲にありません。"},
    {11, u"0 で除算しました。"},
    {13, u"型が一致しません。"},
    {51, u"内部エラーです。"},
    {52, u"ファイル名または番号が不正です。"},
    {53, u"ファイルが見つかりません。"},
    {55, u"ファイルは既に開かれています。"},
    {57, u"デバイス I/O エラーです。"},
    {58, u"既に同名のファイルが存在しています。"},
    {61, u"ディスクの空き容量が不足しています。"},
    {62, u"ファイルにこれ以上データがありません。"},
    {68, u"デバイスが準備されていません。"},
    {70, u"書き込みできません。"},
    {71, u"ディスクが準備されていません。"},
    {75, u"パス名が無効です。"},
    {76, u"パスが見つかりません。"},
    {91, u"オブジェクト変数または With ブロック変数が設定されていません。"},
    {94, u"Null の使い方が不正です。"},
    {380, u"プロパティの値が不正です。"},
    {1001,
     u"指定されたファイルはアプリに関連付けられていません。デスクトップの設定で、"
     u"この種類のファイルを開くアプリを選んでください。"},
    {1002,
     u"ファイルを開くためのツール（xdg-open）が見つかりません。xdg-utils パッケージを"
     u"インストールしてください。"},
    {1003,
     u"関連付けられたアプリでファイルを開けませんでした。デスクトップの設定で、"
     u"この種類のファイルを開くアプリを確かめてください。"},
    {1004, u"ファイルを読み取る権限がありません。ファイルのアクセス権を確かめてください。"},
    {3026,
     u"ディスクの空き容量が不足しています。不要なファイルを削除して空き容量を増やしてから、"
     u"もう一度実行してください。"},
    {3027,
     u"データベースファイルに書き込みできません。ファイルとそのフォルダへの書き込みが"
     u"許可されているか確認してください。"},
    {3033,
     u"このデータベースには他のプログラムの処理（トリガーなど）が含まれているため、"
     u"読み取り専用で展開されています。書き込みはできません。"},
    {3034,
     u"このデータベースは他のプログラムが使用中のため、読み取り専用で展開されています。"
     u"そのプログラムを終了してから、データベースを展開し直してください。"},
    {3035,
     u"処理を取り消せず、データベースファイルが元の状態に戻っていません。空き容量などを"
     u"確認してから、データベースを展開し直してください。"},
    {3043,
     u"データベースファイルの読み書きに失敗しました。ディスクの状態を確認してから、"
     u"もう一度実行してください。"},
    {3049,
     u"データベースファイルが壊れています。このファイルには書き込みできません。"
     u"バックアップから復元してください。"},
    {3218,
     u"データベースファイルは他のプログラムが使用中です。しばらく待ってから、"
     u"もう一度実行してください。"},
    {35600, u"インデックスが範囲を超えています。"},
    {35601, u"要素が見つかりません。"},
    {35602, u"キーがコレクションの他の要素と重複しています。"},
};
// The binary search in ErrorDescription needs ascending numbers, so an entry added out of order
// stops the build instead of making lookups miss.
static_assert(std::is_sorted(std::begin(kDescriptions), std::end(kDescriptions),
                             [](const Description& a, const Description& b) {
                                 return a.number < b.number;
                             }));

}  // namespace

QString ErrorDescription(long number) {
    const auto* it = std::lower_bound(std::begin(kDescriptions), std::end(kDescriptions), number,
                                      [](const Description& d, long n) { return d.number < n; });
    // lower_bound gives the first entry not below the number, which need not be the number itself:
    // 54 lands on 55 and gets the generic text, as does a number past the last entry.
    if (it == std::end(kDescriptions) || it->number != number) return GenericErrorDescription();
    return QString::fromUtf16(it->text);
}

QString GenericErrorDescription() {
    return QStringLiteral("アプリケーション定義またはオブジェクト定義のエラーです。");
}

// Casting pointers gives null on a mismatch instead of throwing, which suits noexcept. Exceptions
// other than Failure and bad_alloc become InternalError.
long ErrorNumberOf(const std::exception& e) noexcept {
    if (const auto* failure = dynamic_cast<const Failure*>(&e)) return failure->number();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return errnum::OutOfMemory;
    return errnum::InternalError;
}

}  // namespace platform
