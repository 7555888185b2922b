#include <gtest/gtest.h>

#include <iconv.h>

#include "platform/cp932.h"
#include "support/fixtures.h"

using platform::Cp932ByteLength;
using platform::DecodeTextFile;

namespace {

QString U(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

TEST(Cp932Test, ByteLengths) {
    const struct {
        QString text;
        int bytes;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("abc 123\t~\\"), 10},
        {QString(QChar(0)) + U(0x7F), 2},
        {QStringLiteral("日本語"), 6},
        {QStringLiteral("ＡＢＣ"), 6},       // full-width Latin
        {QStringLiteral("ｶﾀﾛｸﾞ"), 5},        // half-width katakana, voiced mark its own char
        {U(0xFF61) + U(0xFF9F), 2},          // the ends of the half-width katakana block
        {U(0xFF60) + U(0xFFA0), 4},          // their neighbours are full-width
        {U(0x80) + QStringLiteral("é"), 4},  // above ASCII is 2 even where CP932 has no form
        {QStringLiteral("A日ｱ\r\n"), 6},
        {QStringLiteral("😀"), 2},  // outside CP932, a surrogate pair
        {QStringLiteral("𠮷野家"), 6},
        {QStringLiteral("a𠮷b"), 4},
        {QString(QChar(0xD842)), 2},                        // lone high surrogate
        {QString(QChar(0xDFB7)) + QStringLiteral("a"), 3},  // lone low surrogate
        {QString(QChar(0xD842)) + QStringLiteral("a"), 3},  // high surrogate not followed by a low
    };
    for (const auto& c : cases) EXPECT_EQ(Cp932ByteLength(c.text), c.bytes) << c.text.toStdString();
}

// Every character CP932 can encode counts what the encoder writes, except the two one-way
// mappings glibc offers (U+00A5 YEN SIGN -> 5C, U+203E OVERLINE -> 7E): those are not the
// half-width characters of the code page, which are ASCII and half-width katakana.
TEST(Cp932Test, ByteLengthsAgreeWithTheEncoder) {
    iconv_t cd = iconv_open("CP932", "UTF-16LE");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int checked = 0;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        if (c == 0xA5 || c == 0x203E) {
            EXPECT_EQ(Cp932ByteLength(U(c)), 2);
            continue;
        }
        const char16_t unit = static_cast<char16_t>(c);
        char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        char out[8];
        char* src = in;
        char* dst = out;
        size_t inLeft = sizeof in, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) continue;
        ++checked;
        EXPECT_EQ(Cp932ByteLength(U(c)), static_cast<int>(dst - out))
            << std::hex << static_cast<unsigned>(c);
    }
    iconv_close(cd);
    EXPECT_GT(checked, 9000);
}

TEST(Cp932Test, DecodeTextFile) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"empty", QByteArray(), QString()},
        {"ASCII", QByteArrayLiteral("plain\r\ntext"), QStringLiteral("plain\r\ntext")},
        {"UTF-8", QByteArrayLiteral("日本語\nｶﾅ"), QStringLiteral("日本語\nｶﾅ")},
        {"UTF-8 outside the BMP", QByteArrayLiteral("𠮷"), QStringLiteral("𠮷")},
        {"UTF-8 BOM", QByteArrayLiteral("\xEF\xBB\xBF日本語"), QStringLiteral("日本語")},
        {"BOM only", QByteArrayLiteral("\xEF\xBB\xBF"), QString()},
        // A BOM claims UTF-8: a broken sequence after it is replaced, not read as CP932.
        {"BOM then invalid",
         QByteArrayLiteral("\xEF\xBB\xBF"
                           "a\x93\xFA"),
         QStringLiteral("a\uFFFD\uFFFD")},
        {"Shift_JIS", QByteArrayLiteral("\x93\xFA\x96\x7B\x8C\xEA"), QStringLiteral("日本語")},
        {"Shift_JIS with ASCII and half-width kana", QByteArrayLiteral("ID=\x93\xFA\r\n\xB6\xC5"),
         QStringLiteral("ID=日\r\nｶﾅ")},
        // Only CP932 (not plain Shift_JIS) has the NEC row and maps 5C to the backslash.
        {"CP932 extensions", QByteArrayLiteral("\x87\x40\x5C\x81\x60"),
         QStringLiteral("\u2460\\\uFF5E")},
        {"invalid byte",
         QByteArrayLiteral("\x93\xFA\xFF"
                           "A"),
         QStringLiteral("日\uFFFDA")},
        {"lead byte before ASCII", QByteArrayLiteral("\x93\n\x93\xFA"),
         QStringLiteral("\uFFFD\n日")},
        {"lead byte at the end", QByteArrayLiteral("A\x93"), QStringLiteral("A\uFFFD")},
        {"truncated UTF-8 read as CP932", QByteArrayLiteral("\xE6\x97"), QStringLiteral("譌")},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeTextFile(c.bytes), c.text) << c.name;
}

// Whatever the bytes, decoding gives at most one character per byte and never crashes.
TEST(Cp932Test, DecodeTextFileTakesAnyBytes) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const char raw[3] = {static_cast<char>(a), static_cast<char>(b), '\x81'};
            const QByteArray bytes(raw, sizeof raw);
            const QString text = DecodeTextFile(bytes);
            ASSERT_FALSE(text.isEmpty()) << a << ' ' << b;
            ASSERT_LE(text.size(), bytes.size()) << a << ' ' << b;
        }
    }
}

}  // namespace
