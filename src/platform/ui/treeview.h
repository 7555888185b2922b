#pragma once
// The tree: nodes with string keys, texts and parents; positions are 1-based
// in add order (removing a node renumbers the later ones); key look-up goes
// through a hash, never a scan.

#include <QHash>
#include <QTreeWidget>
#include <vector>

#include "platform/ui/errors.h"

namespace platform::ui {

class TreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeView(QWidget* parent = nullptr);

    void Clear();
    // Adds a node under the node with parentKey (empty: a root). Fails with
    // 35602 when the key is taken and 35601 when the parent does not exist.
    void Add(const QString& parentKey, const QString& key, const QString& text);
    // Removes the node and its descendants.
    void Remove(const QString& key);
    int Count() const;

    // 1-based position of the node with this key, 0 when there is none.
    int IndexOf(const QString& key) const;
    QString Key(int index) const;  // IndexOutOfBounds (35600) for a position out of range
    QString Text(const QString& key) const;
    void SetText(const QString& key, const QString& text);
    QString ParentKey(const QString& key) const;  // empty for a root
    QStringList ChildKeys(const QString& key) const;
    bool Expanded(const QString& key) const;
    void SetExpanded(const QString& key, bool expanded);

    // The selected node's key, empty when none is selected.
    QString SelectedKey() const;
    void Select(const QString& key);

    // The node at a point of the viewport, and the drop highlight.
    QString KeyAt(const QPoint& pos) const;
    void SetDropHighlight(const QString& key);
    QString DropHighlight() const { return m_dropHighlight; }

    QTreeWidgetItem* item(const QString& key) const;
    QString KeyOf(const QTreeWidgetItem* item) const;

Q_SIGNALS:
    void NodeClick(const QString& key);
    void KeyDown(int keyCode, int shift);
    void KeyUp(int keyCode, int shift);
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    // A plain-text drop on the node at the point (empty key: none there).
    void TextDropped(const QString& text, const QString& key);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QTreeWidgetItem* existing(const QString& key) const;  // 35601 when there is none
    QHash<QString, QTreeWidgetItem*> m_byKey;
    std::vector<QTreeWidgetItem*> m_order;  // add order
    QString m_dropHighlight;
};

}  // namespace platform::ui
