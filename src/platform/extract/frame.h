#pragma once
// What the reading process writes to its parent, framed so that a process
// that died half-way, or something other than the reader, is told apart
// from a text:
//
//     LORIVEX-EXTRACT 1\n
//     <R|N|U> <paged 0|1> <count>\n        Read, NotText, Unreadable
//     count × (<bytes>\n <that many bytes of UTF-8>)
//     END\n
//
// A Read text's parts are its pages; an Unreadable one's single part is the
// reason. A serving process writes one frame per request, back to back.

#include <QByteArray>
#include <optional>

#include "platform/extract/extract.h"

namespace platform::extract {

QByteArray EncodeFrame(const Text& text);
// Nothing unless `bytes` is exactly one whole frame.
std::optional<Text> DecodeFrame(const QByteArray& bytes);
// How many bytes the frame at the start of `bytes` takes once it is there
// whole; 0 while the rest of it may still come; -1 when these bytes can
// begin no frame. Steps over the parts without decoding them.
qsizetype FrameSize(QByteArrayView bytes);

}  // namespace platform::extract
