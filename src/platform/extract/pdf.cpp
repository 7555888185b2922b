#include <poppler-qt6.h>

#include <QFile>
#include <QRectF>

#include "platform/extract/readers.h"

namespace platform::extract {

namespace {

// Many PDFs map a glyph shared by an ideograph and its Kangxi radical to the
// radical (一 as ⼀): the text means the ideograph, which is what is searched.
QString WithIdeographs(QString text) {
    for (QChar& c : text) {
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) {
            const QString normal = QString(c).normalized(QString::NormalizationForm_KC);
            if (normal.size() == 1) c = normal[0];
        }
    }
    return text;
}

}  // namespace

Text ReadPdf(const QString& path) {
    // Poppler's complaints about a damaged file are not ours to print: the
    // outcome says what matters.
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    (void)quiet;

    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return Unreadable(file.errorString());
        // PDF allows junk before the header, within the first kilobyte.
        if (!file.read(1024).contains("%PDF-")) return Unreadable(QStringLiteral("not a PDF"));
    }
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document) return Unreadable(QStringLiteral("damaged PDF"));
    if (document->isLocked()) return Unreadable(QStringLiteral("encrypted PDF (needs a password)"));

    Text text;
    text.outcome = Outcome::Read;
    text.paged = true;
    const int pages = document->numPages();
    for (int i = 0; i < pages; ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        text.pages << (page ? WithIdeographs(page->text(QRectF())) : QString());
    }
    return text;
}

}  // namespace platform::extract
