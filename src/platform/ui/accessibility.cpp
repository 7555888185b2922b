#include "platform/ui/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include "platform/ui/forms.h"

namespace platform::ui {

namespace {

class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(Form* form) : QAccessibleWidget(form, QAccessible::Window) {}

    // Asked each time: one window is modal for one use and modeless for
    // another (the selection window links modally and lists hits modeless).
    QAccessible::Role role() const override {
        const auto* form = static_cast<const Form*>(widget());
        return form->ShownModally() ? QAccessible::Dialog : QAccessible::Window;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (static_cast<const Form*>(widget())->ShownModally()) s.modal = true;
        return s;
    }
};

QAccessibleInterface* FormInterface(const QString&, QObject* object) {
    // The most derived class name comes first, so every window class of the
    // program is caught here before Qt's own widget interfaces.
    if (auto* form = qobject_cast<Form*>(object)) return new FormAccessible(form);
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    QAccessible::installFactory(FormInterface);  // Qt keeps each factory once
}

}  // namespace platform::ui
