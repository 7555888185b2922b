/*
 * Picks a reader for one file, by its suffix first and by its leading bytes only when the suffix
 * is unknown, and runs it in the calling thread. What comes back as Read is then cut to the text
 * limit, one budget of UTF-8 bytes shared by the pages in order.
 */
#include <QFile>
#include <QFileInfo>

#include "platform/extract/extract.h"
#include "platform/extract/readers.h"

namespace platform::extract {

namespace {

enum class Kind { Pdf, OfficeZip, Plain, Html, Image, Unknown };

Kind KindOfSuffix(const QString& suffix) {
    // The lists are lower case and matched exactly, so the caller lowers the suffix first.
    static const QStringList office = {"docx", "xlsx", "pptx", "odt", "ods", "odp"};
    static const QStringList plain = {"txt", "text", "csv", "tsv", "md", "markdown"};
    static const QStringList image = {"png", "jpg", "jpeg", "tif", "tiff", "bmp"};
    if (suffix == QLatin1String("pdf")) return Kind::Pdf;
    if (office.contains(suffix)) return Kind::OfficeZip;
    if (plain.contains(suffix)) return Kind::Plain;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) return Kind::Html;
    if (image.contains(suffix)) return Kind::Image;
    return Kind::Unknown;
}

// A file without a known suffix is still read when its first bytes say it
// is a PDF or an image.
Kind KindOfMagic(const QByteArray& head) {
    if (head.startsWith("%PDF-")) return Kind::Pdf;
    // The two TIFF marks contain a NUL, so their length is given: taken as a C string, "MM\0*"
    // would shrink to "MM".
    if (head.startsWith("\x89PNG\r\n\x1a\n") || head.startsWith("\xFF\xD8\xFF") ||
        head.startsWith(QByteArrayView("II*\0", 4)) ||
        head.startsWith(QByteArrayView("MM\0*", 4)) || head.startsWith("BM"))
        return Kind::Image;
    return Kind::Unknown;
}

}  // namespace

void ClipText(Text& text, std::int64_t bytes) {
    std::int64_t left = bytes;
    for (qsizetype p = 0; p < text.pages.size(); ++p) {
        QString& page = text.pages[p];
        const qsizetype n = page.size();
        const QChar* s = page.constData();
        qsizetype i = 0;
        // Hand-written: a count of each unit's UTF-8 length, so that a long
        // text is never converted only to be measured.
        while (i < n) {
            const char16_t c = s[i].unicode();
            int width = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
            int units = 1;
            // A pair is two units but 4 bytes; a surrogate without its partner keeps the 3 from
            // above.
            if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) {
                width = 4;
                units = 2;
            }
            // With 10 bytes left, four kanji of 3 bytes each stop after the third: 1 byte remains
            // and the fourth needs 3. A pair is kept or dropped whole.
            if (width > left) break;
            left -= width;
            i += units;
        }
        if (i < n) {
            page.truncate(i);
            // Later pages stay, empty, so that page numbers keep their meaning.
            for (qsizetype q = p + 1; q < text.pages.size(); ++q) text.pages[q].clear();
            return;
        }
    }
}

Text ExtractHere(const QString& path, const Limits& limits) {
    const QFileInfo info(path);
    if (!info.isFile()) return Unreadable(QStringLiteral("not a file"));
    Kind kind = KindOfSuffix(info.suffix().toLower());
    if (kind == Kind::Unknown) {
        QFile file(path);
        // Eight bytes hold the longest signature, PNG's. A file that cannot be opened stays
        // Unknown and ends as NotText.
        if (file.open(QIODevice::ReadOnly)) kind = KindOfMagic(file.read(8));
    }
    Text text;
    switch (kind) {
        case Kind::Pdf:
            text = ReadPdf(path);
            break;
        case Kind::OfficeZip:
            text = ReadOfficeZip(path, info.suffix().toLower(), limits);
            break;
        case Kind::Plain:
            text = ReadPlainText(path, limits.textBytes);
            break;
        case Kind::Html:
            text = ReadHtml(path, limits.textBytes);
            break;
        case Kind::Image:
            text = ReadImage(path);
            break;
        case Kind::Unknown:
            return text;
    }
    // Needed even after readers that took the limit: ReadPdf and ReadImage are given none.
    if (text.outcome == Outcome::Read) ClipText(text, limits.textBytes);
    return text;
}

}  // namespace platform::extract
