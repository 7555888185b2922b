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
    return QCoreApplication::installTranslator(qtWords);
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
