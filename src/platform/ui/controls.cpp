#include "platform/ui/controls.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>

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
    // Set as the layout's menu bar, not added as an item, so it stays above whatever the caller
    // adds later.
    layout->setMenuBar(menuBar);
    return layout;
}

namespace {

// The access key of a caption as Qt finds it, upper case; a null QChar when
// it has none.
QChar AccessKey(const QString& caption) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
    if (mnemonic.isEmpty()) return {};
    return QChar(static_cast<char16_t>(mnemonic[0].key() & 0xffff));
}

// The keys of a menu that Qt's own handling leaves wanting. Qt matches an
// access key against the key's text as it is, so a full-width letter is
// only reached by typing a full-width letter; and Esc on a menu of the bar
// leaves the bar holding the focus, waiting for one more Esc.
class MenuKeys : public QObject {
public:
    MenuKeys(QMenu* menu, QMenuBar* bar) : QObject(menu), m_menu(menu), m_bar(bar) {
        menu->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (m_forwarding || event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && m_bar) {
            Forward(key);
            // Qt hands the keyboard to the bar once its menu has closed.
            if (m_bar->hasFocus()) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(m_bar, &escape);
            }
            return true;
        }
        const QString fullWidth = FullWidthKey(key);
        if (fullWidth.isEmpty()) return false;
        QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), fullWidth);
        Forward(&typed);
        return true;
    }

private:
    void Forward(QKeyEvent* key) {
        m_forwarding = true;
        QCoreApplication::sendEvent(m_menu, key);
        m_forwarding = false;
    }

    // The full-width form of the letter or digit typed, when an item of the
    // menu has that as its access key and none has the letter itself.
    QString FullWidthKey(const QKeyEvent* key) const {
        if (key->text().size() != 1 || (key->modifiers() & ~(Qt::ShiftModifier | Qt::AltModifier)))
            return {};
        const QChar typed = key->text().at(0).toUpper();
        if (typed.unicode() < u'0' || typed.unicode() > u'Z' || !typed.isLetterOrNumber())
            return {};
        // The full-width forms lie at a fixed distance from ASCII.
        const QChar wide(static_cast<char16_t>(typed.unicode() + 0xFEE0));
        bool wideFound = false;
        for (const QAction* action : m_menu->actions()) {
            if (!action->isVisible() || action->isSeparator()) continue;
            const QChar accessKey = AccessKey(action->text());
            if (accessKey == typed) return {};
            if (accessKey == wide) wideFound = true;
        }
        return wideFound ? QString(wide) : QString();
    }

    QMenu* m_menu;
    QPointer<QMenuBar> m_bar;
    bool m_forwarding = false;
};

// A template because QMenuBar and QMenu each have their own addMenu, with no common base that
// declares it.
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
    QMenu* menu = AddNamedMenu(bar, name, caption, enabled);
    new MenuKeys(menu, bar);
    return menu;
}

QMenu* AddMenu(QMenu* parent, const char* name, const QString& caption, bool enabled) {
    QMenu* menu = AddNamedMenu(parent, name, caption, enabled);
    new MenuKeys(menu, nullptr);
    return menu;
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

// The target is also the parent, so Qt deletes the hook with it. The handler is stored before the
// filter is installed, as events may arrive from then on.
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
