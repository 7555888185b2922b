#pragma once
// The report-view list: rows of a text and sub-items, backed by a model (not
// one widget item per row), multiple selection, a current row, remove by
// position, and sorting by one column, always ascending, in Japanese
// collation. Row positions are 0-based and always in display order.

#include <QAbstractTableModel>
#include <QCollator>
#include <QStringList>
#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::ui {

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    void setHeaders(const QStringList& headers);
    void clear();
    // Appends rows; the order is restored by sortRows().
    void appendRow(QStringList cells);
    void removeRow(int row);
    const QString& cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // Stable ascending sort on one column with the Japanese collator.
    void sortRows(int column);
    // Text a drag of these rows carries; the view sets it.
    std::function<QString()> dragText;

    const QStringList& headers() const { return m_headers; }

    // Lazy ordering. Rows appended while a sort column is set wait at the
    // end until settle() merges them in; a changed sort cell marks the whole
    // list for a full sort at the next settle().
    void setSortColumn(int column);  // -1: no order kept
    int sortColumn() const { return m_sortColumn; }
    int pendingCount() const { return static_cast<int>(m_rows.size() - m_sortedCount); }
    bool disordered() const { return m_disordered; }
    // The position a waiting row takes once merged (rows after it aside).
    int settledPosition(int row);
    void settle();

    // A bulk change: the views are told once, at the end, that the whole
    // list changed, instead of once per row; the rows are sorted then. Until
    // then the views go on seeing the rows as they were when it began, or
    // none once it cleared the list (a paint during a long fill never shows
    // it half-built), while the program reads and writes the new ones.
    void beginBulk();
    void endBulk();
    // The rows the program sees; rowCount() is what the views see.
    int count() const { return static_cast<int>(m_rows.size()); }

private:
    struct Row {
        QStringList cells;
        // Of the sort column, kept in the row: a copy only shares the key's
        // data, and the sort compares without another indirection.
        std::optional<QCollatorSortKey> key;
    };
    bool less(const Row& a, const Row& b) const;
    void computeKey(Row& row) const;
    // Makes the keys that rows added in bulk (or a new sort column) still
    // lack.
    void ensureKeys();
    // The new order of many rows, made on workers while the interface's
    // thread waits.
    std::vector<int> parallelOrder();
    // Workers read the rows while the interface's thread waits for them and
    // lets the windows paint: nothing may change them meanwhile.
    void checkIdle() const;
    // order[new position] = old position
    void reorder(const std::vector<int>& order);
    // The rows in that order.
    std::vector<Row> reordered(const std::vector<int>& order);
    // In bulk, before a row the views still see is changed or removed: they
    // are given a copy of their own.
    void keepShown();
    const Row& shownRow(int row) const;

    QStringList m_headers;
    std::vector<Row> m_rows;
    QCollator m_collator;
    int m_sortColumn = -1;
    size_t m_sortedCount = 0;  // rows [0, m_sortedCount) are in order
    bool m_disordered = false;
    bool m_keysPending = false;  // some rows have no key yet
    bool m_busy = false;         // workers make its keys or its order
    int m_bulk = 0;
    // In bulk: how many rows the views see, and, once one of those was
    // changed, their own copy of them (else they are m_rows' first rows).
    int m_shownCount = 0;
    std::optional<std::vector<Row>> m_shown;
};

class ListView : public QTreeView {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    // Columns: header text and width in twips.
    void AddColumn(const QString& header, int widthTwips);
    // Widens a column, where it is narrower, to show the widest text it is
    // meant to hold, and its header, whole at the list's font. The width it
    // gains comes from the giving column (down to its header's width), so
    // that the columns still fit the list's designed width.
    void FitColumn(int column, const QString& widest, int givingColumn = -1);
    int ColumnCount() const;

    void Clear();
    // Adds a row: the text and the sub-items 1..n. Returns its position after
    // sorting; inside a batch, the position it holds until the batch ends
    // (the end of the list).
    int AddRow(const QString& text, const QStringList& subItems = {});
    int Count() const;
    QString Text(int row) const;
    QString SubItem(int row, int index) const;  // index 1.. (0 is the text)
    void SetSubItem(int row, int index, const QString& text);
    void Remove(int row);

    bool Selected(int row) const;
    void SetSelected(int row, bool selected);
    int SelectedCount() const;
    // The row that holds the selection focus, -1 when there is none.
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // The row a command on the selection acts on: the current row when it is
    // selected, else the first selected row; -1 when no row is selected.
    int SelectedRow() const;

    // The sort column (0-based); the order is always ascending.
    void SetSortKey(int column);
    int SortKey() const { return m_sortKey; }
    void SetSorted(bool sorted);

    // Adding many rows: the views hear of the change, and the rows are
    // sorted, once when the batch ends; selection and current row start anew.
    void BeginBatch();
    void EndBatch();

    ListModel* listModel() const { return m_model; }

Q_SIGNALS:
    void DblClick();
    void ColumnClick(int column);  // 0-based
    void KeyDown(int keyCode, int shift);
    void KeyUp(int keyCode, int shift);
    void MouseDown(int button, int shift, int x, int y);  // button 1 left, 2 right
    void MouseMove(int button, int shift, int x, int y);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // Merges waiting rows before a position is read or written.
    void settle() const;
    void scheduleSettle();
    QModelIndex checkedIndex(int row) const;
    ListModel* m_model;
    int m_sortKey = 0;
    bool m_sorted = true;
    int m_batch = 0;
    bool m_settleQueued = false;
};

// Rows added while it lives are sorted once, when it ends, also when the
// filling stops on a failure.
class ListBatch {
public:
    explicit ListBatch(ListView& list) : m_list(list) { m_list.BeginBatch(); }
    ~ListBatch() { m_list.EndBatch(); }
    ListBatch(const ListBatch&) = delete;
    ListBatch& operator=(const ListBatch&) = delete;

private:
    ListView& m_list;
};

}  // namespace platform::ui
