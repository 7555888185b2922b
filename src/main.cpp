#include <QApplication>

#include "app/main.h"
#include "platform/ui/forms.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LORIVEX"));
    Main();
    // After a failure in Main no window is left, and the program ends.
    if (platform::ui::Forms::Count() == 0) return 0;
    return app.exec();
}
