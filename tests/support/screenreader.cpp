/*
 * Turns a window's accessibility tree into text lines that tests can compare. Reach, Read and Help
 * look for one object by its Qt object name, Walk lists the visible objects below a root, and
 * InternalNames picks out objects whose texts look like names from the code. They all start from
 * the interface Qt gives for the root and go down through the children it reports. Announcements
 * take another path: Qt creates the bridge through the plugin, and the bridge appends to a list
 * shared across the file while a Listener lives.
 */
#include "support/screenreader.h"

#include <QAccessibleBridge>
#include <QMetaEnum>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QtPlugin>
#include <vector>

namespace screenreader {

namespace {

// Shared across the file because Qt makes the bridge itself, so a Listener has no pointer to it.
bool s_listening = false;
QStringList s_nameChanges;

// Qt hands every accessibility event to the bridges of its platform, also on
// the offscreen platform where no screen reader can switch accessibility on;
// this bridge is the ear of the tests.
class ListeningBridge : public QAccessibleBridge {
public:
    void setRootObject(QAccessibleInterface*) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override {
        if (!s_listening || event->type() != QAccessible::NameChanged) return;
        QAccessibleInterface* iface = event->accessibleInterface();
        if (!iface || !iface->isValid()) return;
        // The name is read during the event, so a later change adds a new line and leaves this one
        // as it was.
        s_nameChanges << event->object()->objectName() + u'|' + iface->text(QAccessible::Name);
    }
};

class ListeningBridgePlugin : public QAccessibleBridgePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "screenreader.json")
public:
    QAccessibleBridge* create(const QString&) override { return new ListeningBridge; }
};

QAccessibleInterface* ReachFrom(QAccessibleInterface* iface, const QString& objectName, int depth) {
    // The root is depth 0, so levels 0 to 64 are searched; the limit ends the recursion if
    // interfaces report each other as children.
    if (!iface || depth > 64) return nullptr;
    // An interface need not have a QObject behind it; such a one cannot match, but its children
    // are still searched.
    if (iface->object() && iface->object()->objectName() == objectName) return iface;
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface* found = ReachFrom(iface->child(i), objectName, depth + 1))
            return found;
    return nullptr;
}

void WalkFrom(QAccessibleInterface* iface, const QList<QAccessible::Role>& roles,
              QStringList& lines, int depth) {
    if (!iface || depth > 64) return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        // Skipping an invisible child skips everything below it too.
        if (!child || child->state().invisible) continue;
        // The role filter only decides what is listed: a button inside an unlisted group is still
        // found.
        if (roles.isEmpty() || roles.contains(child->role())) lines << Line(child);
        WalkFrom(child, roles, lines, depth + 1);
    }
}

}  // namespace

QString RoleName(QAccessible::Role role) {
    // A value that is no key of the enum gives an empty string.
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

QString Line(QAccessibleInterface* object) {
    if (!object) return QStringLiteral("no interface");
    return QStringList{RoleName(object->role()), object->text(QAccessible::Name),
                       object->text(QAccessible::Value), object->text(QAccessible::Description)}
        .join(u'|');
}

QString Line(QObject* object) {
    return Line(QAccessible::queryAccessibleInterface(object));
}

QAccessibleInterface* Reach(QObject* root, const QString& objectName) {
    return ReachFrom(QAccessible::queryAccessibleInterface(root), objectName, 0);
}

QString Read(QObject* root, const QString& objectName) {
    QAccessibleInterface* iface = Reach(root, objectName);
    return iface ? Line(iface) : QStringLiteral("unreachable: ") + objectName;
}

QString Help(QObject* root, const QString& objectName) {
    QAccessibleInterface* iface = Reach(root, objectName);
    return iface ? iface->text(QAccessible::Help) : QStringLiteral("unreachable: ") + objectName;
}

QStringList Walk(QObject* root, const QList<QAccessible::Role>& roles) {
    QStringList lines;
    WalkFrom(QAccessible::queryAccessibleInterface(root), roles, lines, 0);
    return lines;
}

QStringList InternalNames(QObject* root) {
    QSet<QString> names;
    QList<QObject*> objects = root->findChildren<QObject*>();
    // findChildren leaves out the object it is called on.
    objects << root;
    for (QObject* o : objects)
        if (!o->objectName().isEmpty()) names.insert(o->objectName());
    // A prefix of two to four small letters, a capital, an optional index:
    // the program's way of naming its controls.
    static const QRegularExpression shaped(QStringLiteral("^[a-z]{2,4}[A-Z]\\w*(_\\d+)?$"));
    QStringList found;
    std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(root)};
    while (!pending.empty()) {
        QAccessibleInterface* iface = pending.back();
        pending.pop_back();
        // Applies to root as well: if it is invisible, the result is empty.
        if (!iface || iface->state().invisible) continue;
        if ((iface->role() == QAccessible::Border || iface->role() == QAccessible::Grouping) &&
            iface->text(QAccessible::Name).isEmpty()) {
            found << Line(iface);
        }
        for (QAccessible::Text kind :
             {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
            const QString text = iface->text(kind);
            if (!text.isEmpty() && (names.contains(text) || shaped.match(text).hasMatch())) {
                found << Line(iface);
                // One line per object is enough here, as Line already shows all three texts.
                break;
            }
        }
        // Pushed last to first, because the stack gives back the newest entry: children 0, 1, 2
        // are visited in that order, each with its subtree before the next.
        for (int i = iface->childCount() - 1; i >= 0; --i) pending.push_back(iface->child(i));
    }
    return found;
}

Listener::Listener() {
    // One Listener at a time: a second would clear the first one's lines, and its end would stop
    // the listening for both.
    s_nameChanges.clear();
    s_listening = true;
}

Listener::~Listener() {
    s_listening = false;
    s_nameChanges.clear();
}

QStringList Listener::NameChanges() const {
    return s_nameChanges;
}

void Listener::Clear() {
    s_nameChanges.clear();
}

}  // namespace screenreader

// Registers the plugin as linked into the executable, so Qt can find it without a library file to
// load.
Q_IMPORT_PLUGIN(ListeningBridgePlugin)

#include "screenreader.moc"
