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

}  // namespace

std::optional<QString> DecodeEncoding(const QByteArray& bytes, const char* encoding) {
    const char* target = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
    iconv_t cd = iconv_open(target, encoding);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;  // no gconv module

    // The Japanese encodings and UTF-16 never outgrow their input (every
    // character takes at least one byte, a replaced byte gives one unit); the
    // buffer grows only for the rare encoding that does.
    QString out(bytes.size() + 1, Qt::Uninitialized);
    qsizetype used = 0;
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        char* dst = reinterpret_cast<char*>(out.data() + used);
        size_t dstLeft = static_cast<size_t>(out.size() - used) * sizeof(char16_t);
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        used = reinterpret_cast<QChar*>(dst) - out.constData();
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (errno == EILSEQ) {
            // Skip only the offending byte: a broken lead byte must not swallow
            // the ASCII character after it.
            if (used == out.size()) out.resize(out.size() * 2);
            out[used++] = QChar(kReplacement);
            ++in;
            --inLeft;
        } else {  // EINVAL: a character cut off at the end
            if (used == out.size()) out.resize(out.size() + 1);
            out[used++] = QChar(kReplacement);
            break;
        }
    }
    iconv_close(cd);
    out.truncate(used);
    return out;
}

QString DecodeTextFile(const QByteArray& bytes) {
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    if (bytes.startsWith(kBom)) return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    if (QByteArrayView(bytes).isValidUtf8()) return QString::fromUtf8(bytes);
    return DecodeEncoding(bytes, "CP932").value_or(QString::fromUtf8(bytes));
}

}  // namespace platform
