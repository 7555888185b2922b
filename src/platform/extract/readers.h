#pragma once
// The readers behind ExtractHere, one per family of formats, for the reading
// process and the tests. Each returns Read, NotText or Unreadable; the text
// limit is applied once by ExtractHere.

#include <QByteArray>
#include <QString>

#include "platform/extract/extract.h"

namespace platform::extract {

// XML elements nested deeper than this make a document unreadable: real
// documents stay far below it, and a reader that follows the nesting must not
// be led into unbounded memory by a hostile one.
inline constexpr int kMaxXmlDepth = 256;

// Images larger than this (in pixels) are unreadable: decoding one would take
// more memory than a page scan ever needs.
inline constexpr std::int64_t kMaxImagePixels = 100'000'000;

Text ReadPdf(const QString& path);
// .docx .xlsx .pptx .odt .ods .odp, by the suffix given.
Text ReadOfficeZip(const QString& path, const QString& suffix, const Limits& limits);
// Plain text of any common Japanese encoding; at most `maxBytes` of the file.
Text ReadPlainText(const QString& path, std::int64_t maxBytes);
Text ReadHtml(const QString& path, std::int64_t maxBytes);
Text ReadImage(const QString& path);

// The text of bytes whose encoding is not known: a BOM, then the bytes'
// look (ISO-2022-JP's escapes, valid UTF-8), then uchardet; CP932 when
// nothing tells.
QString DecodeUnknownText(const QByteArray& bytes);

// Whether Tesseract and its Japanese data are installed: without them images
// are NotText.
bool CanReadImages();

// Cuts the pages so that their UTF-8 comes to at most `bytes`, never inside
// a character.
void ClipText(Text& text, std::int64_t bytes);

// An unreadable text and why, for the readers, the reading process and its
// parent alike.
inline Text Unreadable(const QString& reason) {
    Text text;
    text.outcome = Outcome::Unreadable;
    text.reason = reason;
    return text;
}

inline Text ReadText(QString content) {
    Text text;
    text.outcome = Outcome::Read;
    text.pages << std::move(content);
    return text;
}

}  // namespace platform::extract
