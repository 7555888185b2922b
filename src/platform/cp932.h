#pragma once
// The Japanese code page: byte lengths of user input and decoding of text files.

#include <QByteArray>
#include <QString>

namespace platform {

// Bytes of the text in CP932: full-width 2, half-width (ASCII and half-width
// katakana) 1; a character CP932 cannot hold counts 2.
int Cp932ByteLength(const QString& text);

// Decodes the bytes of a text file: UTF-8 when they carry a UTF-8 BOM or are
// valid UTF-8, otherwise CP932.
QString DecodeTextFile(const QByteArray& bytes);

}  // namespace platform
