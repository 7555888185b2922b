// Text in images through Tesseract, in Japanese and English.

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <QFile>
#include <QRegularExpression>
#include <memory>

#include "platform/extract/readers.h"

namespace platform::extract {

namespace {

constexpr char kLanguages[] = "jpn+eng";

bool Init(tesseract::TessBaseAPI& api) {
    // Leptonica's complaints about a bad image are not ours to print.
    setMsgSeverity(L_SEVERITY_NONE);
    return api.Init(nullptr, kLanguages, tesseract::OEM_LSTM_ONLY) == 0;
}

// Tesseract puts spaces between Japanese characters that the text never had.
QString WithoutSpacesInJapanese(QString text) {
    static const QRegularExpression spaces(
        QStringLiteral("(?<=[\\x{3000}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]) +"
                       "(?=[\\x{3000}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}])"));
    return text.replace(spaces, QString());
}

}  // namespace

bool CanReadImages() {
    tesseract::TessBaseAPI api;
    return Init(api);
}

Text ReadImage(const QString& path) {
    tesseract::TessBaseAPI api;
    if (!Init(api)) return Text{};  // no OCR installed: images have no text for us

    const QByteArray name = QFile::encodeName(path);
    l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
    if (pixReadHeader(name.constData(), &format, &width, &height, &bps, &spp, &colormap) != 0)
        return Unreadable(QStringLiteral("damaged image"));
    if (static_cast<std::int64_t>(width) * height > kMaxImagePixels)
        return Unreadable(
            QStringLiteral("image of %1×%2 pixels is too large").arg(width).arg(height));
    Pix* pix = pixRead(name.constData());
    if (!pix) return Unreadable(QStringLiteral("damaged image"));
    api.SetImage(pix);
    const std::unique_ptr<char[]> utf8(api.GetUTF8Text());
    api.End();
    pixDestroy(&pix);
    if (!utf8) return Unreadable(QStringLiteral("the OCR failed"));
    return ReadText(WithoutSpacesInJapanese(QString::fromUtf8(utf8.get()).trimmed()));
}

}  // namespace platform::extract
