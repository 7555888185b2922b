#pragma once
// Reads the windows the way a screen reader does: through Qt's accessibility
// interfaces only, from a window down through the children it reports, and
// hears the name changes Qt announces.

#include <QAccessible>
#include <QObject>
#include <QString>
#include <QStringList>

namespace screenreader {

// "Role|name|value|description" of one accessible object.
QString Line(QAccessibleInterface* object);
// The same for a window or control, through its interface.
QString Line(QObject* object);
// Role alone, by its name in Qt ("Window", "Dialog", "StaticText").
QString RoleName(QAccessible::Role role);

// The object of this Qt object name, found by walking down the accessible
// children of root; nullptr when the walk never reaches it.
QAccessibleInterface* Reach(QObject* root, const QString& objectName);
// Line() of that object, or "unreachable: <name>".
QString Read(QObject* root, const QString& objectName);
// Its help text (what a screen reader gives on request).
QString Help(QObject* root, const QString& objectName);

// Line() of every visible object below root, depth first, in the order the
// interfaces report them, restricted to these roles (all when empty).
QStringList Walk(QObject* root, const QList<QAccessible::Role>& roles = {});

// Line() of root and of every visible object below it whose name, value or
// description is a name in the program rather than what the screen says
// (an object name of root's window or one of its children, or a word shaped
// like one: "txtFields_0", "lsvData", "sbStatus"), and of every frame or
// group without a name, a blank stop on the way to what it holds.
QStringList InternalNames(QObject* root);

// Hears the announcements while it lives: each NameChanged event as
// "object name|name read at that moment".
class Listener {
public:
    Listener();
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    QStringList NameChanges() const;
    void Clear();
};

}  // namespace screenreader
