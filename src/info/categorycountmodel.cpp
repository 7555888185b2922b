/*
 * Presents a flat vector of rows as a tree for an item view. Each model index carries, as its
 * internal id, the place of its row in m_rows; m_top and the rows' children hold those places in
 * display order, so index and parent need no search. SetRows links the rows and comes first;
 * SetCounts later fills in the numbers, and until then Cell leaves the number columns blank.
 */
#include "info/categorycountmodel.h"

#include <utility>

namespace {

// Same order as the entries of KindCounts: headerData picks the name with the (section - 1) / 2 by
// which Cell picks the count.
const QString kKindNames[kCountedKinds] = {QStringLiteral("定義"), QStringLiteral("文献"),
                                           QStringLiteral("ファイル")};

}  // namespace

// Each parent must be -1 or an index into these same rows, and the children lists must come in
// empty, since they are only appended to.
void CategoryCountModel::SetRows(std::vector<Row> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    m_top.clear();
    for (int r = 0; r < int(m_rows.size()); ++r) {
        Row& row = m_rows[std::size_t(r)];
        std::vector<int>& siblings =
            row.parent < 0 ? m_top : m_rows[std::size_t(row.parent)].children;
        // Taken before the push, so a first child gets 0; parent() uses it as the row number.
        row.position = int(siblings.size());
        siblings.push_back(r);
    }
    m_counted = false;
    endResetModel();
}

void CategoryCountModel::SetCounts(const std::vector<KindCounts>& direct,
                                   const std::vector<KindCounts>& withSub) {
    // Stops at the shortest of the three lists; rows past that keep the counts they had.
    for (std::size_t r = 0; r < m_rows.size() && r < direct.size() && r < withSub.size(); ++r) {
        m_rows[r].direct = direct[r];
        m_rows[r].withSub = withSub[r];
    }
    m_counted = true;
    // The numbers of every row. One signal for them all: a change signal per
    // parent costs the tree view a search of its rows for each.
    Q_EMIT layoutAboutToBeChanged();
    Q_EMIT layoutChanged();
}

QString CategoryCountModel::Key(const QModelIndex& index) const {
    const Row* row = RowOf(index);
    return row ? row->key : QString();
}

const CategoryCountModel::Row* CategoryCountModel::RowOf(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() >= m_rows.size()) return nullptr;
    return &m_rows[index.internalId()];
}

QModelIndex CategoryCountModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= kColumns || row < 0) return {};
    const std::vector<int>* siblings = &m_top;
    if (parent.isValid()) {
        const Row* p = RowOf(parent);
        // Only cells in column 0 have children, the rule rowCount follows too.
        if (!p || parent.column() != 0) return {};
        siblings = &p->children;
    }
    if (row >= int(siblings->size())) return {};
    return createIndex(row, column, quintptr((*siblings)[std::size_t(row)]));
}

QModelIndex CategoryCountModel::parent(const QModelIndex& child) const {
    const Row* row = RowOf(child);
    if (!row || row->parent < 0) return {};
    const Row& parent = m_rows[std::size_t(row->parent)];
    // A parent is always given in column 0, whichever column the child is in.
    return createIndex(parent.position, 0, quintptr(row->parent));
}

int CategoryCountModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(m_top.size());
    const Row* row = RowOf(parent);
    return row && parent.column() == 0 ? int(row->children.size()) : 0;
}

int CategoryCountModel::columnCount(const QModelIndex&) const {
    return kColumns;
}

QString CategoryCountModel::Cell(const Row& row, int column) const {
    if (column == 0) return row.name;
    if (!m_counted) return {};
    // Columns go in pairs per kind: column 4 gives kind 3 / 2 = 1 and remainder 1, so the second
    // kind with its sub-categories.
    const int kind = (column - 1) / 2;
    const bool withSub = (column - 1) % 2 == 1;
    // An unclassified row has its kind's one number: the items in no category.
    if (row.kind >= 0)
        return row.kind == kind && !withSub ? QString::number(row.direct[std::size_t(kind)])
                                            : QString();
    const KindCounts& counts = withSub ? row.withSub : row.direct;
    return QString::number(counts[std::size_t(kind)]);
}

QVariant CategoryCountModel::data(const QModelIndex& index, int role) const {
    const Row* row = RowOf(index);
    if (!row) return {};
    switch (role) {
        case Qt::DisplayRole:
            return Cell(*row, index.column());
        case Qt::TextAlignmentRole:
            return index.column() == 0 ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant CategoryCountModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns)
        return {};
    if (section == 0) return QStringLiteral("分類");
    const QString& kind = kKindNames[(section - 1) / 2];
    return (section - 1) % 2 == 0 ? kind + QStringLiteral("（直接）")
                                  : kind + QStringLiteral("（下位含む）");
}
