#pragma once
// The rows of the classification overview: the unclassified items of each
// kind, then the categories as a tree in the main window's order, with the
// counts per kind once they are known.

#include <QAbstractItemModel>
#include <QString>
#include <vector>

#include "info/categorycounts.h"

class CategoryCountModel : public QAbstractItemModel {
public:
    using QAbstractItemModel::QAbstractItemModel;

    struct Row {
        QString key;   // the node's key in the main window's tree
        QString name;  // as the tree shows it
        int parent = -1;
        int kind = -1;  // the kind of an unclassified row; -1 for a category
        std::vector<int> children;
        int position = 0;  // among its parent's children (or the top rows)
        KindCounts direct{};
        KindCounts withSub{};
    };

    // New rows, without counts: each row's parent comes before it.
    void SetRows(std::vector<Row> rows);
    // The counts, for the rows in the order SetRows had them.
    void SetCounts(const std::vector<KindCounts>& direct, const std::vector<KindCounts>& withSub);
    bool Counted() const { return m_counted; }
    QString Key(const QModelIndex& index) const;

    // 0: the name; then per kind, its items classified directly and with
    // the sub-categories.
    static constexpr int kColumns = 1 + 2 * kCountedKinds;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const Row* RowOf(const QModelIndex& index) const;
    QString Cell(const Row& row, int column) const;

    std::vector<Row> m_rows;
    std::vector<int> m_top;
    bool m_counted = false;
};
