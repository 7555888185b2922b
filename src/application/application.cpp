#include "application/application.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaEnum>
#include <QTranslator>
#include <csignal>

#include "app/handler.h"

LorivexApplication::LorivexApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("LORIVEX"));
    // The desktop matches the windows to the installed desktop entry (its
    // name and icon in the task bar); the icon comes from the icon theme.
    setDesktopFileName(QStringLiteral("org.lorivex.Lorivex"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("org.lorivex.Lorivex")));
    // Over a file-size limit the write then fails (EFBIG) and is reported,
    // instead of the process being killed with the command half-done.
    std::signal(SIGXFSZ, SIG_IGN);
    InstallJapaneseQtWords(this);
}

namespace {

// Qt 6 asks for the file dialog's "Folder" and "Drive" under a context of
// their own, and the Japanese catalogue of Debian 12's Qt (6.4) still holds
// them under the file dialog's: they are looked up there. A catalogue that
// knows the new context is asked first and wins.
class MovedQtWords : public QTranslator {
public:
    MovedQtWords(const QTranslator* catalogue, QObject* parent)
        : QTranslator(parent), m_catalogue(catalogue) {}
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        return m_catalogue->translate("QFileDialog", source, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator* m_catalogue;
};

}  // namespace

bool LorivexApplication::InstallJapaneseQtWords(QCoreApplication* app) {
    // The program speaks Japanese whatever the desktop's language: Qt's own
    // words (dialog buttons, the file dialog) come from its Japanese catalogue.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* qtWords = new QTranslator(app);
    if (!qtWords->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qtWords;
        return false;
    }
    // The last installed is asked first.
    return QCoreApplication::installTranslator(new MovedQtWords(qtWords, qtWords)) &&
           QCoreApplication::installTranslator(qtWords);
}

bool LorivexApplication::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    WithHandler(LocationOf(receiver, event),
                [&] { result = QApplication::notify(receiver, event); });
    return result;
}

QString LorivexApplication::LocationOf(const QObject* receiver, const QEvent* event) {
    QString name = receiver ? receiver->objectName() : QString();
    if (name.isEmpty() && receiver) name = QString::fromLatin1(receiver->metaObject()->className());
    const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event ? event->type() : 0);
    return name + QLatin1Char('_') + (type ? QString::fromLatin1(type) : QStringLiteral("Event"));
}
