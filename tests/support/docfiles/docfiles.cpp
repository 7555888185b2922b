/*
 * Makes sample documents for tests and measures a process's processor time. Docx, Xlsx and Odt
 * only build named XML parts in memory, passing each text through Escaped; WriteZip then packs
 * such a list into an archive on disk, so a caller chains the two. Images and PDFs are painted
 * with QPainter instead. The functions share no state, and the writers report failure by returning
 * false.
 */
#include "docfiles.h"

#include <iconv.h>
#include <unistd.h>
#include <zip.h>

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

namespace docfiles {

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool WriteImage(const QString& path, const QString& text) {
    QImage image(900, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        QFont font(QStringLiteral("Noto Sans CJK JP"));
        font.setPixelSize(48);  // larger letters are harder for Tesseract, not easier
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
    }
    // The block above has ended the painter, so nothing still paints on the image. The format
    // follows the path's suffix.
    return image.save(path);
}

bool WritePdf(const QString& path, const QStringList& pages) {
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, the scale paintRectPixels(72) uses below.
    // Set before begin, so the painter starts with it.
    writer.setResolution(72);
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    painter.setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 11));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // The writer opens on its first page, so two texts need one newPage call. Text too long
        // for its page is not carried on to the next.
        if (i > 0) writer.newPage();
        painter.drawText(QRect(QPoint(0, 0), writer.pageLayout().paintRectPixels(72).size()),
                         Qt::TextWordWrap, pages[i]);
    }
    return painter.end();
}

bool WriteZip(const QString& path, const Entries& entries) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return false;
    for (const auto& [name, bytes] : entries) {
        // libzip reads the buffer at zip_close, while `entries` still holds it.
        zip_source_t* source = zip_source_buffer(zip, bytes.constData(), bytes.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        // The archive owns the source only once zip_file_add succeeds; until then it must be freed
        // here. zip_source_free accepts null, and zip_discard drops the archive without writing
        // it.
        if (index < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
        // The last 0 asks for deflate's default level, not for no compression.
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    return zip_close(zip) == 0;
}

QByteArray Encode(const QString& text, const char* encoding) {
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // Room for escape sequences: one hiragana letter is 3 bytes of UTF-8 and gets 28. In
    // ISO-2022-JP it needs 8: 3 to shift in, 2 for the letter, 3 to shift back.
    QByteArray out(utf8.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = static_cast<size_t>(utf8.size());
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);  // back to the initial shift state
    iconv_close(cd);
    // Input that iconv cannot convert drops the whole result, so empty means an unknown encoding,
    // a failed conversion or an empty text.
    if (rc == static_cast<size_t>(-1)) return {};
    out.truncate(dst - out.constData());
    return out;
}

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

Entries Docx(const QStringList& paragraphs) {
    QString body;
    for (const QString& p : paragraphs)
        body += QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(Escaped(p));
    return {{QStringLiteral("[Content_Types].xml"),
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
            {QStringLiteral("word/document.xml"),
             QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                            "main\"><w:body>%1</w:body></w:document>")
                 .arg(body)
                 .toUtf8()}};
}

Entries Xlsx(const QStringList& cells) {
    QString strings, rows;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        strings += QStringLiteral("<si><t>%1</t></si>").arg(Escaped(cells[i]));
        // Rows count from 1 but shared strings from 0: the first cell is A1 with value 0. The
        // first arg fills both %1 marks, the second fills %2.
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"s\"><v>%2</v></c></row>")
                    .arg(i + 1)
                    .arg(i);
    }
    const QString main =
        QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    return {{QStringLiteral("xl/sharedStrings.xml"),
             QStringLiteral("<sst xmlns=\"%1\">%2</sst>").arg(main, strings).toUtf8()},
            {QStringLiteral("xl/worksheets/sheet1.xml"),
             QStringLiteral("<worksheet xmlns=\"%1\"><sheetData>%2</sheetData></worksheet>")
                 .arg(main, rows)
                 .toUtf8()}};
}

Entries Odt(const QStringList& paragraphs) {
    QString body;
    for (const QString& p : paragraphs)
        body += QStringLiteral("<text:p>%1</text:p>").arg(Escaped(p));
    return {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
            {QStringLiteral("content.xml"),
             QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
                            "<office:body><office:text>%1</office:text></office:body>"
                            "</office:document-content>")
                 .arg(body)
                 .toUtf8()}};
}

// The command name may itself hold spaces or parentheses, so fields are counted after the last
// ")". The state is then index 0, utime 11 and stime 12. Both are in clock ticks: 150 and 50 at
// 100 ticks a second give 2.0.
double ProcessorSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    // After the command's ")": the state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace docfiles
