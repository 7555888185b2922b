#include <memory>

#include "application/application.h"
#include "application/main.h"
#include "application/session.h"
#include "platform/ui/forms.h"

int main(int argc, char** argv) {
    RequireGraphicalSession();
    std::unique_ptr<LorivexApplication> app;
    {
        GraphicalSessionGuard guard;
        app = std::make_unique<LorivexApplication>(argc, argv);
    }
    // Qt has taken its own options out of the arguments by now.
    Main(app->arguments().mid(1));
    // After a failure in Main no window is left, and the program ends.
    if (platform::ui::Forms::Count() == 0) return 0;
    return app->exec();
}
