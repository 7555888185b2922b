#include "platform/cp932.h"

#include <iconv.h>
#include <QByteArrayView>
#include <QSysInfo>
#include <cerrno>

namespace platform {

int Cp932ByteLength(const QString& text) {
    // Hand-written: the count depends only on the character class, so a scan of
    // the UTF-16 units is enough and much cheaper than converting through iconv.
    int bytes = 0;
    const qsizetype n = text.size();
    const QChar* s = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) {
            bytes += 1;
        } else {
            // A surrogate pair is one character outside CP932: 2 bytes, like
            // any other character it cannot hold.
            if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) ++i;
            bytes += 2;
        }
    }
    return bytes;
}

namespace {

constexpr char16_t kReplacement = 0xFFFD;

QString DecodeCp932(const QByteArray& bytes) {
    const char* target = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
    iconv_t cd = iconv_open(target, "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return QString::fromUtf8(bytes);  // no gconv module

    // Every CP932 character is in the BMP and takes at least one byte, and a
    // replaced byte gives one unit, so the output never outgrows the input.
    QString out(bytes.size(), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* dst = reinterpret_cast<char*>(out.data());
    size_t dstLeft = static_cast<size_t>(out.size()) * sizeof(char16_t);
    auto replace = [&] {
        *reinterpret_cast<char16_t*>(dst) = kReplacement;
        dst += sizeof(char16_t);
        dstLeft -= sizeof(char16_t);
    };
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
        if (errno == EILSEQ) {
            // Skip only the offending byte: a broken lead byte must not swallow
            // the ASCII character after it.
            replace();
            ++in;
            --inLeft;
        } else if (errno == EINVAL) {  // a lead byte cut off at the end
            replace();
            break;
        } else {
            break;  // E2BIG cannot happen by the bound above
        }
    }
    iconv_close(cd);
    out.truncate(reinterpret_cast<QChar*>(dst) - out.constData());
    return out;
}

}  // namespace

QString DecodeTextFile(const QByteArray& bytes) {
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    if (bytes.startsWith(kBom)) return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    if (QByteArrayView(bytes).isValidUtf8()) return QString::fromUtf8(bytes);
    return DecodeCp932(bytes);
}

}  // namespace platform
