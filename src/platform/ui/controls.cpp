#include "platform/ui/controls.h"

namespace platform::ui {

void Describe(QWidget* w, const QString& name, const QString& accessibleName) {
    w->setObjectName(name);
    w->setAccessibleName(accessibleName);
}

void Describe(QWidget* w, const char* name, const QString& accessibleName) {
    Describe(w, QString::fromLatin1(name), accessibleName);
}

QVBoxLayout* WindowLayout(QWidget* window, QMenuBar*& menuBar) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    layout->setMenuBar(menuBar);
    return layout;
}

namespace {

template <class Parent>
QMenu* AddNamedMenu(Parent* parent, const char* name, const QString& caption, bool enabled) {
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    // The menu's Enabled is its action's: the menu itself stays usable as a
    // context menu.
    menu->menuAction()->setEnabled(enabled);
    return menu;
}

}  // namespace

QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& caption, bool enabled) {
    return AddNamedMenu(bar, name, caption, enabled);
}

QMenu* AddMenu(QMenu* parent, const char* name, const QString& caption, bool enabled) {
    return AddNamedMenu(parent, name, caption, enabled);
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption, bool enabled) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    return action;
}

QAction* AddLine(QMenu* menu, const char* name) {
    QAction* line = menu->addSeparator();
    line->setObjectName(QString::fromLatin1(name));
    return line;
}

EventHook::EventHook(QObject* target, std::function<bool(QEvent*)> handler)
    : QObject(target), m_handler(std::move(handler)) {
    target->installEventFilter(this);
}

}  // namespace platform::ui
