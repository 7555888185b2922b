#pragma once
// The Japanese code page: byte lengths of user input and decoding of text files.

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// Bytes of the text in CP932: full-width 2, half-width (ASCII and half-width
// katakana) 1; a character CP932 cannot hold counts 2.
int Cp932ByteLength(const QString& text);

// Decodes bytes in an encoding iconv knows (its name as iconv spells it); a
// byte that is not of the encoding becomes U+FFFD and the decoding goes on.
// Nothing when iconv does not know the encoding.
std::optional<QString> DecodeEncoding(const QByteArray& bytes, const char* encoding);

// Decodes the bytes of a text file: UTF-8 when they carry a UTF-8 BOM or are
// valid UTF-8, otherwise CP932.
QString DecodeTextFile(const QByteArray& bytes);

}  // namespace platform
