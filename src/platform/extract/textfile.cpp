// Plain text and HTML in whatever encoding they came in.

#include <libxml/HTMLparser.h>
#include <uchardet/uchardet.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <optional>

#include "platform/cp932.h"
#include "platform/extract/readers.h"

namespace platform::extract {

namespace {

// The iconv name for a charset as files and detectors name it; the Microsoft
// forms of the Japanese encodings, since those are what Japanese files hold
// (CP932 is Shift_JIS with the characters Windows added).
QByteArray IconvName(QByteArray charset) {
    charset = charset.trimmed().toUpper();
    if (charset == "SHIFT_JIS" || charset == "SHIFT-JIS" || charset == "SJIS" ||
        charset == "X-SJIS" || charset == "WINDOWS-31J" || charset == "MS_KANJI" ||
        charset == "CP932")
        return "CP932";
    if (charset == "EUC-JP" || charset == "X-EUC-JP") return "EUC-JP-MS";
    // ISO-2022-JP-3 also reads the half-width katakana that mail often holds.
    if (charset.startsWith("ISO-2022-JP")) return "ISO-2022-JP-3";
    return charset;
}

std::optional<QString> DecodeAs(const QByteArray& bytes, const QByteArray& charset) {
    const QByteArray name = IconvName(charset);
    if (name == "UTF-8" || name == "UTF8" || name == "ASCII" || name == "US-ASCII")
        return QString::fromUtf8(bytes);
    return DecodeEncoding(bytes, name.constData());
}

// The text after a byte-order mark, when there is one.
std::optional<QString> DecodeBom(const QByteArray& bytes) {
    const struct {
        QByteArrayView bom;
        QStringConverter::Encoding encoding;
    } boms[] = {
        // UTF-32LE first: its mark begins with UTF-16LE's.
        {QByteArrayView("\xFF\xFE\0\0", 4), QStringConverter::Utf32LE},
        {QByteArrayView("\0\0\xFE\xFF", 4), QStringConverter::Utf32BE},
        {QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8},
        {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE},
        {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE},
    };
    for (const auto& b : boms) {
        if (!bytes.startsWith(b.bom)) continue;
        QStringDecoder decoder(b.encoding, QStringConverter::Flag::Default);
        return decoder.decode(QByteArrayView(bytes).sliced(b.bom.size()));
    }
    return std::nullopt;
}

QByteArray DetectCharset(const QByteArray& bytes) {
    uchardet_t detector = uchardet_new();
    // The start of a file tells as much as the whole, far faster.
    uchardet_handle_data(detector, bytes.constData(),
                         static_cast<size_t>(std::min<qsizetype>(bytes.size(), 256 << 10)));
    uchardet_data_end(detector);
    const QByteArray charset = uchardet_get_charset(detector);
    uchardet_delete(detector);
    return charset;
}

Text ReadBytes(const QString& path, std::int64_t maxBytes, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Unreadable(file.errorString());
    bytes = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError) return Unreadable(file.errorString());
    return ReadText(QString());
}

// Where HTML is laid out as blocks, its text breaks a line.
bool IsBlock(const char* name) {
    static const char* const blocks[] = {
        "address", "article",    "aside",  "blockquote", "br",   "caption", "dd",  "div", "dl",
        "dt",      "figcaption", "figure", "footer",     "form", "h1",      "h2",  "h3",  "h4",
        "h5",      "h6",         "header", "hr",         "li",   "main",    "nav", "ol",  "p",
        "pre",     "section",    "table",  "td",         "th",   "title",   "tr",  "ul"};
    for (const char* block : blocks)
        if (qstrcmp(name, block) == 0) return true;
    return false;
}

bool IsHidden(const char* name) {
    return qstrcmp(name, "script") == 0 || qstrcmp(name, "style") == 0 ||
           qstrcmp(name, "noscript") == 0 || qstrcmp(name, "template") == 0;
}

void AddLineBreak(QString& text) {
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
}

// The text of the parsed page, walked without recursion: a hostile page may
// nest as deep as it likes.
QString TextOf(xmlNodePtr root) {
    static const QRegularExpression spaces(QStringLiteral("[ \\t\\r\\n\\f]+"));
    QString text;
    int inPre = 0;
    auto enter = [&](xmlNodePtr node) {
        const char* name = reinterpret_cast<const char*>(node->name);
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            QString part = QString::fromUtf8(reinterpret_cast<const char*>(node->content));
            if (inPre == 0) {
                part.replace(spaces, QStringLiteral(" "));
                // A space at the start of a line is only the source's layout.
                if ((text.isEmpty() || text.endsWith(QLatin1Char('\n')) ||
                     text.endsWith(QLatin1Char(' '))) &&
                    part.startsWith(QLatin1Char(' ')))
                    part.remove(0, 1);
            }
            text += part;
            return false;
        }
        if (node->type != XML_ELEMENT_NODE || IsHidden(name)) return false;
        if (IsBlock(name)) AddLineBreak(text);
        if (qstrcmp(name, "pre") == 0) ++inPre;
        return true;
    };
    auto leave = [&](xmlNodePtr node) {
        const char* name = reinterpret_cast<const char*>(node->name);
        if (IsBlock(name)) AddLineBreak(text);
        if (qstrcmp(name, "pre") == 0) --inPre;
    };
    xmlNodePtr node = root;
    bool entering = true;
    while (node) {
        if (entering) {
            const bool element = enter(node);
            if (element && node->children) {
                node = node->children;
                continue;
            }
            if (element) leave(node);
        } else {
            leave(node);
        }
        if (node == root) break;
        entering = node->next != nullptr;
        node = entering ? node->next : node->parent;
    }
    return text;
}

// The bytes without a UTF-8 sequence cut off at their end, as a text read
// only up to its limit ends.
QByteArrayView WithoutCutUtf8(QByteArrayView bytes) {
    for (qsizetype back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? bytes.chopped(back) : bytes;
    }
    return bytes;
}

}  // namespace

QString DecodeUnknownText(const QByteArray& bytes) {
    if (std::optional<QString> text = DecodeBom(bytes)) return *text;
    // ISO-2022-JP is 7-bit and so valid UTF-8 too: its escapes tell it first.
    static constexpr QByteArrayView kEscapes[] = {"\x1b$B", "\x1b$@", "\x1b(J", "\x1b(I", "\x1b$("};
    for (const QByteArrayView escape : kEscapes)
        if (bytes.contains(escape)) return *DecodeAs(bytes, "ISO-2022-JP");
    if (const QByteArrayView whole = WithoutCutUtf8(bytes); whole.isValidUtf8())
        return QString::fromUtf8(whole);
    // Of the two 8-bit Japanese encodings, the one the bytes are valid in: a
    // detector's statistics are often wrong on a short text. CP932's kana
    // are never EUC-JP; EUC-JP is often valid CP932 too, and then the
    // detector tells them apart.
    const std::optional<QString> cp932 = DecodeAs(bytes, "CP932");
    const std::optional<QString> eucJp = DecodeAs(bytes, "EUC-JP");
    const bool inCp932 = cp932 && !cp932->contains(QChar(0xFFFD));
    const bool inEucJp = eucJp && !eucJp->contains(QChar(0xFFFD));
    if (inCp932 && !inEucJp) return *cp932;
    if (inEucJp && !inCp932) return *eucJp;
    const QByteArray detected = DetectCharset(bytes);
    if (!detected.isEmpty())
        if (std::optional<QString> text = DecodeAs(bytes, detected)) return *text;
    return cp932.value_or(QString::fromUtf8(bytes));
}

Text ReadPlainText(const QString& path, std::int64_t maxBytes) {
    QByteArray bytes;
    Text text = ReadBytes(path, maxBytes, bytes);
    if (text.outcome == Outcome::Read) text.pages[0] = DecodeUnknownText(bytes);
    return text;
}

Text ReadHtml(const QString& path, std::int64_t maxBytes) {
    QByteArray bytes;
    Text text = ReadBytes(path, maxBytes, bytes);
    if (text.outcome != Outcome::Read) return text;

    // The page's own word on its encoding comes after a BOM and before a guess.
    std::optional<QString> decoded = DecodeBom(bytes);
    if (!decoded) {
        static const QRegularExpression meta(
            QStringLiteral("<meta[^>]+charset\\s*=\\s*[\"']?([A-Za-z0-9_:.\\-]+)"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = meta.match(QString::fromLatin1(bytes.left(4096)));
        if (m.hasMatch()) decoded = DecodeAs(bytes, m.captured(1).toLatin1());
    }
    const QByteArray utf8 = decoded ? decoded->toUtf8() : DecodeUnknownText(bytes).toUtf8();

    // libxml2's HTML parser: tolerant of real pages, and it knows HTML's
    // named entities. Given UTF-8, it keeps to it whatever the page declares.
    htmlDocPtr doc = htmlReadMemory(
        utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc) return ReadText(QString());  // nothing that could be parsed: no text
    const xmlNodePtr root = xmlDocGetRootElement(doc);
    text.pages[0] = root ? TextOf(root).trimmed() : QString();
    xmlFreeDoc(doc);
    return text;
}

}  // namespace platform::extract
