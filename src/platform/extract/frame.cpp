#include "platform/extract/frame.h"

namespace platform::extract {

namespace {

constexpr QByteArrayView kMagic = "LORIVEX-EXTRACT 1\n";
constexpr QByteArrayView kEnd = "END\n";
constexpr qsizetype kMore = 0;
constexpr qsizetype kNever = -1;

char Letter(Outcome outcome) {
    switch (outcome) {
        case Outcome::Read:
            return 'R';
        case Outcome::NotText:
            return 'N';
        case Outcome::Unreadable:
            return 'U';
    }
    return '?';
}

// The bytes at `at` begin `literal`: its size when it is there whole, kMore
// when the bytes end inside it, kNever when they differ.
qsizetype Literal(QByteArrayView bytes, qsizetype at, QByteArrayView literal) {
    const QByteArrayView here = bytes.sliced(at).first(std::min(bytes.size() - at, literal.size()));
    if (here != literal.first(here.size())) return kNever;
    return here.size() == literal.size() ? literal.size() : kMore;
}

// One "<decimal>\n" at `at`: moves `at` past it. Returns kNever, kMore or 1.
qsizetype Number(QByteArrayView bytes, qsizetype& at, qsizetype& n) {
    constexpr qsizetype kMaxDigits = 18;
    n = 0;
    for (qsizetype i = at; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            if (i == at) return kNever;
            at = i + 1;
            return 1;
        }
        if (c < '0' || c > '9' || i - at >= kMaxDigits) return kNever;
        n = n * 10 + (c - '0');
    }
    return kMore;
}

// Walks one frame at the start of `bytes`: FrameSize's answer, with the
// outcome, the flag and each part handed to `part` on the way.
template <typename Part>
qsizetype Walk(QByteArrayView bytes, Text& text, Part&& part) {
    qsizetype at = 0;
    if (const qsizetype got = Literal(bytes, at, kMagic); got <= 0) return got;
    at += kMagic.size();
    if (bytes.size() < at + 4) {
        // What has come of the header may still tell it is none.
        static constexpr QByteArrayView shapes[] = {"R 0 ", "R 1 ", "N 0 ", "N 1 ", "U 0 ", "U 1 "};
        for (const QByteArrayView shape : shapes)
            if (Literal(bytes, at, shape) == kMore) return kMore;
        return kNever;
    }
    const char letter = bytes[at];
    if (letter == 'R') {
        text.outcome = Outcome::Read;
    } else if (letter == 'N') {
        text.outcome = Outcome::NotText;
    } else if (letter == 'U') {
        text.outcome = Outcome::Unreadable;
    } else {
        return kNever;
    }
    if (bytes[at + 1] != ' ' || (bytes[at + 2] != '0' && bytes[at + 2] != '1') ||
        bytes[at + 3] != ' ')
        return kNever;
    text.paged = bytes[at + 2] == '1';
    at += 4;
    qsizetype count = 0;
    if (const qsizetype got = Number(bytes, at, count); got <= 0) return got;
    const qsizetype expected = text.outcome == Outcome::Read         ? -1
                               : text.outcome == Outcome::Unreadable ? 1
                                                                     : 0;
    if (expected >= 0 && count != expected) return kNever;
    for (qsizetype i = 0; i < count; ++i) {
        qsizetype size = 0;
        if (const qsizetype got = Number(bytes, at, size); got <= 0) return got;
        if (size > bytes.size() - at) return kMore;
        part(bytes.sliced(at, size));
        at += size;
    }
    if (const qsizetype got = Literal(bytes, at, kEnd); got <= 0) return got;
    return at + kEnd.size();
}

}  // namespace

QByteArray EncodeFrame(const Text& text) {
    QList<QByteArray> parts;
    if (text.outcome == Outcome::Read) {
        for (const QString& page : text.pages) parts << page.toUtf8();
    } else if (text.outcome == Outcome::Unreadable) {
        parts << text.reason.toUtf8();
    }
    QByteArray out = kMagic.toByteArray();
    out += Letter(text.outcome);
    out += text.paged ? " 1 " : " 0 ";
    out += QByteArray::number(parts.size()) + '\n';
    for (const QByteArray& part : parts) out += QByteArray::number(part.size()) + '\n' + part;
    out += kEnd;
    return out;
}

std::optional<Text> DecodeFrame(const QByteArray& bytes) {
    Text text;
    // Sized first, so that nothing is decoded of what is no frame.
    const qsizetype size = FrameSize(bytes);
    if (size <= 0 || size != bytes.size()) return std::nullopt;
    Walk(bytes, text, [&](QByteArrayView part) {
        if (text.outcome == Outcome::Read) {
            text.pages << QString::fromUtf8(part);
        } else {
            text.reason = QString::fromUtf8(part);
        }
    });
    return text;
}

qsizetype FrameSize(QByteArrayView bytes) {
    Text text;
    return Walk(bytes, text, [](QByteArrayView) {});
}

}  // namespace platform::extract
