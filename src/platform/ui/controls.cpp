#include "platform/ui/controls.h"

#include <QFontMetrics>

namespace platform::ui {

void Describe(QWidget* w, const QString& name, const QString& accessibleName) {
    w->setObjectName(name);
    w->setAccessibleName(accessibleName);
    w->setAccessibleDescription(name);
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

void KeepClearOfBuddy(QLabel* label) {
    const QWidget* field = label->buddy();
    if (!field || field->parentWidget() != label->parentWidget()) return;
    QRect at = label->geometry();
    const QRect fieldAt = field->geometry();
    if (!at.intersects(fieldAt)) return;
    const QFontMetrics metrics(label->font());
    const int edges = 2 * (label->margin() + label->frameWidth());
    if (at.left() < fieldAt.left()) {
        at.setRight(fieldAt.left() - 1);
        const int text = metrics.horizontalAdvance(label->text()) + edges;
        if (at.width() < text) at.setLeft(at.right() + 1 - text);
    } else {
        at.setBottom(fieldAt.top() - 1);
        const int line = metrics.height() + edges;
        if (at.height() < line) at.setTop(at.bottom() + 1 - line);
    }
    label->setGeometry(at);
}

}  // namespace platform::ui
