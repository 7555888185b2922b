#include "platform/extract/frame.h"

namespace platform::extract {

namespace {

constexpr char kMagic[] = "LORIVEX-EXTRACT 1\n";
constexpr char kEnd[] = "END\n";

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

// Reads one "<number>\n" at `at`; nothing unless it is there in full.
std::optional<qsizetype> Number(const QByteArray& bytes, qsizetype& at) {
    const qsizetype end = bytes.indexOf('\n', at);
    if (end < 0 || end == at || end - at > 18) return std::nullopt;
    bool ok = false;
    const qlonglong n = QByteArrayView(bytes).sliced(at, end - at).toLongLong(&ok);
    if (!ok || n < 0) return std::nullopt;
    at = end + 1;
    return static_cast<qsizetype>(n);
}

}  // namespace

QByteArray EncodeFrame(const Text& text) {
    QList<QByteArray> parts;
    if (text.outcome == Outcome::Read) {
        for (const QString& page : text.pages) parts << page.toUtf8();
    } else if (text.outcome == Outcome::Unreadable) {
        parts << text.reason.toUtf8();
    }
    QByteArray out = kMagic;
    out += Letter(text.outcome);
    out += text.paged ? " 1 " : " 0 ";
    out += QByteArray::number(parts.size()) + '\n';
    for (const QByteArray& part : parts) out += QByteArray::number(part.size()) + '\n' + part;
    out += kEnd;
    return out;
}

std::optional<Text> DecodeFrame(const QByteArray& bytes) {
    if (!bytes.startsWith(kMagic)) return std::nullopt;
    qsizetype at = sizeof kMagic - 1;
    if (bytes.size() < at + 5) return std::nullopt;
    Text text;
    const char letter = bytes[at];
    if (letter == 'R') {
        text.outcome = Outcome::Read;
    } else if (letter == 'N') {
        text.outcome = Outcome::NotText;
    } else if (letter == 'U') {
        text.outcome = Outcome::Unreadable;
    } else {
        return std::nullopt;
    }
    if (bytes[at + 1] != ' ' || (bytes[at + 2] != '0' && bytes[at + 2] != '1') ||
        bytes[at + 3] != ' ')
        return std::nullopt;
    text.paged = bytes[at + 2] == '1';
    at += 4;
    const std::optional<qsizetype> count = Number(bytes, at);
    if (!count) return std::nullopt;
    const qsizetype expected = text.outcome == Outcome::Read         ? -1
                               : text.outcome == Outcome::Unreadable ? 1
                                                                     : 0;
    if (expected >= 0 && *count != expected) return std::nullopt;
    for (qsizetype i = 0; i < *count; ++i) {
        const std::optional<qsizetype> size = Number(bytes, at);
        if (!size || *size > bytes.size() - at) return std::nullopt;
        const QString part = QString::fromUtf8(QByteArrayView(bytes).sliced(at, *size));
        at += *size;
        if (text.outcome == Outcome::Read) {
            text.pages << part;
        } else {
            text.reason = part;
        }
    }
    if (QByteArrayView(bytes).sliced(at) != QByteArrayView(kEnd)) return std::nullopt;
    return text;
}

}  // namespace platform::extract
