/*
 * Checks the error type that carries a number and an optional detail, the table that turns numbers
 * into Japanese descriptions, and the mapping from a caught exception to a number. A number
 * without an entry in the table falls back to one generic text.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/failure.h"
#include "support/fixtures.h"

using platform::ErrorDescription;
using platform::ErrorNumberOf;
using platform::Failure;
using platform::GenericErrorDescription;

namespace {

TEST(FailureTest, CarriesNumberAndDetail) {
    const Failure f(53, QStringLiteral("見本.txt"));
    EXPECT_EQ(f.number(), 53);
    EXPECT_EQ(f.detail(), QStringLiteral("見本.txt"));
    EXPECT_STREQ(f.what(), "error 53: 見本.txt");
    // Without a detail the colon goes too.
    EXPECT_STREQ(Failure(3021).what(), "error 3021");
}

TEST(FailureTest, StandardDescriptions) {
    const struct {
        long number;
        QString text;
    } cases[] = {
        {5, QStringLiteral("プロシージャの呼び出し、または引数が不正です。")},
        {11, QStringLiteral("0 で除算しました。")},
        {57, QStringLiteral("デバイス I/O エラーです。")},
        {91, QStringLiteral("オブジェクト変数または With ブロック変数が設定されていません。")},
        {380, QStringLiteral("プロパティの値が不正です。")},
        {35602, QStringLiteral("キーがコレクションの他の要素と重複しています。")},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorDescription(c.number), c.text) << c.number;
}

TEST(FailureTest, NumbersOutsideTheTableGetTheGenericText) {
    EXPECT_EQ(GenericErrorDescription(),
              QStringLiteral("アプリケーション定義またはオブジェクト定義のエラーです。"));
    // The list takes zero, a negative number, gaps in the table and the largest 32-bit value. 3021
    // is a number failures do carry, yet it has no text of its own, and 35603 lies just past the
    // entry 35602.
    for (long number : {0L, -1L, 1L, 8L, 3021L, 3022L, 3078L, 35603L, 2147483647L})
        EXPECT_EQ(ErrorDescription(number), GenericErrorDescription()) << number;
}

TEST(FailureTest, ErrorNumberOfWhatAnOperationLetThrough) {
    EXPECT_EQ(ErrorNumberOf(Failure(3021)), 3021);
    EXPECT_EQ(ErrorNumberOf(std::bad_alloc()), platform::errnum::OutOfMemory);
    // This type derives from std::bad_alloc, so it has to give the same number as its base.
    EXPECT_EQ(ErrorNumberOf(std::bad_array_new_length()), platform::errnum::OutOfMemory);
    EXPECT_EQ(ErrorNumberOf(std::runtime_error("boom")), platform::errnum::InternalError);
    // std::out_of_range is a logic_error, not a runtime_error, so both branches of the standard
    // exceptions are covered.
    EXPECT_EQ(ErrorNumberOf(std::out_of_range("index")), platform::errnum::InternalError);
}

}  // namespace
