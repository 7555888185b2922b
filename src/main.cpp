#include "application/main.h"
#include "application/application.h"
#include "platform/ui/forms.h"

int main(int argc, char** argv) {
    LorivexApplication app(argc, argv);
    Main();
    // After a failure in Main no window is left, and the program ends.
    if (platform::ui::Forms::Count() == 0) return 0;
    return app.exec();
}
