/*
 * Keeps a tree whose nodes are addressed by key or by their place in the order of adding, and
 * turns Qt's key, mouse and drop events into signals that carry keys and plain numbers. The nodes
 * live in the Qt tree, which owns them; m_byKey and m_order point to the same nodes and must
 * change together with it, as Add, Remove and Clear do. Most methods taking a key go through
 * existing(), which throws when the key is unknown. During a drag the highlight follows the node
 * under the pointer, and a drop ends it before TextDropped is sent.
 */
#include "platform/ui/treeview.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/failure.h"
#include "platform/ui/drag.h"
#include "platform/ui/keys.h"

namespace platform::ui {

namespace {

// Every item of the tree is a Node: its key and its add position live in
// the item, so IndexOf and KeyOf need no search.
class Node : public QTreeWidgetItem {
public:
    Node(const QString& key, const QString& text, int position)
        : QTreeWidgetItem(QStringList{text}), key(key), position(position) {}
    QString key;
    int position;  // 0-based index in the add order
};

// The cast is unchecked, so it holds only as long as Add creates every item. An item put in
// through the QTreeWidget functions would be read as a Node it is not.
Node* AsNode(QTreeWidgetItem* item) {
    return static_cast<Node*>(item);
}
const Node* AsNode(const QTreeWidgetItem* item) {
    return static_cast<const Node*>(item);
}

}  // namespace

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets Qt measure one row for all, which requires that no row is given another height.
    setUniformRowHeights(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

void TreeView::Clear() {
    // Must come before the hash is emptied, because it finds the highlighted node there. A key
    // left in m_dropHighlight would also keep a new node with that key from being painted.
    SetDropHighlight({});
    clear();
    m_byKey.clear();
    m_order.clear();
}

void TreeView::Add(const QString& parentKey, const QString& key, const QString& text) {
    QTreeWidgetItem* parent = nullptr;
    if (!parentKey.isEmpty()) {
        parent = m_byKey.value(parentKey);
        if (!parent)
            throw Failure(errnum::ElementNotFound, QStringLiteral("parent node ") + parentKey);
    }
    // Both checks come before the node is created, so a failure leaves the tree as it was. An
    // empty key is allowed any number of times: such a node counts and has a position but cannot
    // be found by key.
    if (!key.isEmpty() && m_byKey.contains(key))
        throw Failure(errnum::KeyNotUnique, QStringLiteral("node key ") + key);
    // The size before the insertion is the 0-based position: the third node gets 2, and IndexOf
    // returns 3.
    auto* node = new Node(key, text, static_cast<int>(m_order.size()));
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    m_order.push_back(node);
    if (!key.isEmpty()) m_byKey.insert(key, node);
}

void TreeView::Remove(const QString& key) {
    QTreeWidgetItem* item = existing(key);
    // The node and its descendants leave the hash and the add order.
    std::vector<QTreeWidgetItem*> gone{item};
    // The list grows while it is walked, so children of children are reached too. It is walked by
    // index because push_back may move the elements.
    for (size_t i = 0; i < gone.size(); ++i)
        for (int c = 0; c < gone[i]->childCount(); ++c) gone.push_back(gone[i]->child(c));
    for (QTreeWidgetItem* g : gone) {
        const Node* n = AsNode(g);
        if (!n->key.isEmpty()) m_byKey.remove(n->key);
        // The colours need no reset, as the node itself is about to be deleted.
        if (n->key == m_dropHighlight) m_dropHighlight.clear();
        // Slots are emptied first and closed up afterwards, so the stored positions stay valid
        // during this loop. With A, B, C, D in the order and D a child of B, removing B leaves A,
        // null, C, null, then A, C, and C moves from position 2 to 1.
        m_order[n->position] = nullptr;
    }
    std::erase(m_order, nullptr);
    // Removal is rare; renumbering keeps IndexOf a field read.
    for (size_t i = 0; i < m_order.size(); ++i) AsNode(m_order[i])->position = static_cast<int>(i);
    // Comes last because the loops above read the nodes. Deleting the item takes it out of the
    // tree and deletes its descendants with it.
    delete item;
}

int TreeView::Count() const {
    return static_cast<int>(m_order.size());
}

int TreeView::IndexOf(const QString& key) const {
    const QTreeWidgetItem* item = m_byKey.value(key);
    // The stored position starts at 0 and the result at 1, which leaves 0 free to mean that there
    // is no such node.
    return item ? AsNode(item)->position + 1 : 0;
}

QString TreeView::Key(int index) const {
    if (index < 1 || index > Count())
        throw Failure(IndexOutOfBounds,
                      QStringLiteral("tree node %1 of %2").arg(index).arg(Count()));
    return AsNode(m_order[index - 1])->key;
}

QString TreeView::Text(const QString& key) const {
    return existing(key)->text(0);
}

void TreeView::SetText(const QString& key, const QString& text) {
    existing(key)->setText(0, text);
}

QString TreeView::ParentKey(const QString& key) const {
    const QTreeWidgetItem* parent = existing(key)->parent();
    return parent ? AsNode(parent)->key : QString();
}

QStringList TreeView::ChildKeys(const QString& key) const {
    const QTreeWidgetItem* item = existing(key);
    QStringList keys;
    for (int i = 0; i < item->childCount(); ++i) keys << AsNode(item->child(i))->key;
    return keys;
}

bool TreeView::Expanded(const QString& key) const {
    return existing(key)->isExpanded();
}

void TreeView::SetExpanded(const QString& key, bool expanded) {
    existing(key)->setExpanded(expanded);
}

QString TreeView::SelectedKey() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : AsNode(selected.constFirst())->key;
}

// Selecting from code is not a click: no NodeClick.
void TreeView::Select(const QString& key) {
    if (key.isEmpty()) {
        clearSelection();
        return;
    }
    QTreeWidgetItem* item = existing(key);
    // In single selection mode making the item current also selects it.
    setCurrentItem(item);
    scrollToItem(item);
}

QString TreeView::KeyAt(const QPoint& pos) const {
    const QTreeWidgetItem* item = itemAt(pos);
    return item ? AsNode(item)->key : QString();
}

void TreeView::SetDropHighlight(const QString& key) {
    // Drag moves arrive in quick succession, mostly over the same node, and then nothing is
    // repainted.
    if (key == m_dropHighlight) return;
    if (QTreeWidgetItem* old = m_byKey.value(m_dropHighlight)) {
        // An empty value removes the colour of its own, so the node is drawn in the tree's normal
        // colours again.
        old->setData(0, Qt::BackgroundRole, QVariant());
        old->setData(0, Qt::ForegroundRole, QVariant());
    }
    // Cleared before existing() can throw, so the field does not name a node that is no longer
    // painted.
    m_dropHighlight.clear();
    if (key.isEmpty()) return;
    QTreeWidgetItem* item = existing(key);
    item->setData(0, Qt::BackgroundRole, palette().brush(QPalette::Highlight));
    item->setData(0, Qt::ForegroundRole, palette().brush(QPalette::HighlightedText));
    m_dropHighlight = key;
}

QTreeWidgetItem* TreeView::item(const QString& key) const {
    // Null for an unknown key, where existing() would throw.
    return m_byKey.value(key);
}

QString TreeView::KeyOf(const QTreeWidgetItem* item) const {
    return item ? AsNode(item)->key : QString();
}

QTreeWidgetItem* TreeView::existing(const QString& key) const {
    QTreeWidgetItem* item = m_byKey.value(key);
    if (!item) throw Failure(errnum::ElementNotFound, QStringLiteral("node ") + key);
    return item;
}

void TreeView::keyPressEvent(QKeyEvent* e) {
    Q_EMIT KeyDown(KeyCode(e), ShiftState(e->modifiers()));
    QTreeWidget::keyPressEvent(e);
}

void TreeView::keyReleaseEvent(QKeyEvent* e) {
    // A held key repeats press and release; only the last release is one.
    if (!e->isAutoRepeat()) Q_EMIT KeyUp(KeyCode(e), ShiftState(e->modifiers()));
    QTreeWidget::keyReleaseEvent(e);
}

void TreeView::mousePressEvent(QMouseEvent* e) {
    // The tree handles the press first, so slots of MouseDown and NodeClick already see the new
    // selection.
    QTreeWidget::mousePressEvent(e);
    const QPoint p = e->position().toPoint();
    Q_EMIT MouseDown(ButtonNumber(e->button()), ShiftState(e->modifiers()), p.x(), p.y());
    // A click on the expand mark left of the text is not a click on the node.
    const QModelIndex index = indexAt(p);
    // If the node's rectangle starts at x = 40, a press at 30 gives MouseDown alone and one at 45
    // gives NodeClick as well.
    if (e->button() == Qt::LeftButton && index.isValid() && p.x() >= visualRect(index).left())
        Q_EMIT NodeClick(KeyOf(itemFromIndex(index)));
}

void TreeView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // A move event has no button of its own, so the buttons held down are passed.
    Q_EMIT MouseMove(ButtonNumber(e->buttons()), ShiftState(e->modifiers()), p.x(), p.y());
    QTreeWidget::mouseMoveEvent(e);
}

void TreeView::dragEnterEvent(QDragEnterEvent* e) {
    // The base class is not asked, since it would judge the drag by the data its own model
    // accepts.
    TakeTextAsCopy(e);
}

void TreeView::dragMoveEvent(QDragMoveEvent* e) {
    if (!TakeTextAsCopy(e)) return;
    const QPoint p = e->position().toPoint();
    // Over empty space the key is empty, which takes the highlight away.
    SetDropHighlight(KeyAt(p));
    // Near an edge the tree scrolls, so every node can be reached.
    const QRect inner = viewport()->rect().adjusted(autoScrollMargin(), autoScrollMargin(),
                                                    -autoScrollMargin(), -autoScrollMargin());
    // The base class would start this scrolling, but its handler is not called. In a viewport 300
    // high with a margin of 16, a pointer at y = 290 lies outside the inner area and starts it.
    if (hasAutoScroll() && !inner.contains(p)) startAutoScroll();
}

void TreeView::dragLeaveEvent(QDragLeaveEvent* e) {
    SetDropHighlight({});
    e->accept();
}

void TreeView::dropEvent(QDropEvent* e) {
    const QString key = KeyAt(e->position().toPoint());
    // Removed even when the drop is then refused, so no node stays marked.
    SetDropHighlight({});
    if (TakeTextAsCopy(e)) Q_EMIT TextDropped(DropText(e->mimeData()), key);
}

}  // namespace platform::ui
