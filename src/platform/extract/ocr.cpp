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

// The recognizer of this thread, made at its first image and kept: loading
// the languages' data takes a tenth of a second, and a reading process
// reads image after image. Null when OCR is not installed.
tesseract::TessBaseAPI* Recognizer() {
    thread_local const std::unique_ptr<tesseract::TessBaseAPI> api = [] {
        auto made = std::make_unique<tesseract::TessBaseAPI>();
        return Init(*made) ? std::move(made) : nullptr;
    }();
    return api.get();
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
    return Recognizer() != nullptr;
}

Text ReadImage(const QString& path) {
    tesseract::TessBaseAPI* const api = Recognizer();
    if (!api) return Text{};  // no OCR installed: images have no text for us

    const QByteArray name = QFile::encodeName(path);
    l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
    if (pixReadHeader(name.constData(), &format, &width, &height, &bps, &spp, &colormap) != 0)
        return Unreadable(QStringLiteral("damaged image"));
    if (static_cast<std::int64_t>(width) * height > kMaxImagePixels)
        return Unreadable(
            QStringLiteral("image of %1×%2 pixels is too large").arg(width).arg(height));
    Pix* pix = pixRead(name.constData());
    if (!pix) return Unreadable(QStringLiteral("damaged image"));
    api->SetImage(pix);
    const std::unique_ptr<char[]> utf8(api->GetUTF8Text());
    // The image and what was found in it go; the languages stay.
    api->Clear();
    pixDestroy(&pix);
    if (!utf8) return Unreadable(QStringLiteral("the OCR failed"));
    return ReadText(WithoutSpacesInJapanese(QString::fromUtf8(utf8.get()).trimmed()));
}

}  // namespace platform::extract
