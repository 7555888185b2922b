#include <QApplication>

#include "app/main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LORIVEX"));
    Main();
    // Main returns after showing the main window; with no window left (a
    // failure in Main) there is nothing to run.
    if (QApplication::topLevelWidgets().isEmpty()) return 0;
    return app.exec();
}
