#pragma once
// Small helpers every window uses to name its controls and build its menus.

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

namespace platform::ui {

// The control's name in the program (its Qt object name, for the code and
// the tests alone) and what a screen reader announces. Without an accessible
// name, assistive technology names the control by what it shows: a label by
// its text, a text box by its label (its buddy); a fixed name would hide
// every later text. The description is left to the tool tip, which Qt hands
// on when there is none: a screen reader hears what the screen says, never
// the name in the program.
void Describe(QWidget* w, const QString& name, const QString& accessibleName = QString());
void Describe(QWidget* w, const char* name, const QString& accessibleName = QString());

// Keeps a label's text clear of the field it names (its buddy) where the
// design lets the label's rectangle reach under the field, as fonts taller
// or wider than the design's make it do: a label left of its field ends
// where the field begins, reaching further left when its text needs it; a
// label above its field ends where the field begins, its text a whole line
// high. A label clear of its field stays as it is.
void KeepClearOfBuddy(QLabel* label);

// A window's outer layout, without margins, with its menu bar on top.
QVBoxLayout* WindowLayout(QWidget* window, QMenuBar*& menuBar);
// A menu of the menu bar, or a submenu, carrying its name in the program. A
// disabled one is greyed in its bar but still opens as a context menu. An
// access key written full-width ("(&Ｆ)") answers to its half-width letter,
// the caption staying as it is; Esc on a menu of the bar closes it and gives
// the focus back to where it was, without a further Esc for the bar.
QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& caption, bool enabled = true);
QMenu* AddMenu(QMenu* parent, const char* name, const QString& caption, bool enabled = true);

// A menu item or separator carrying its name in the program.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption, bool enabled = true);
QAction* AddLine(QMenu* menu, const char* name);

// Routes the events of one object to a function (true consumes the event);
// it lives as long as the object.
class EventHook : public QObject {
public:
    EventHook(QObject* target, std::function<bool(QEvent*)> handler);
    bool eventFilter(QObject*, QEvent* event) override { return m_handler(event); }

private:
    std::function<bool(QEvent*)> m_handler;
};

}  // namespace platform::ui
