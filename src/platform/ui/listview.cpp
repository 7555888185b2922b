#include "platform/ui/listview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <thread>

#include "platform/busy.h"
#include "platform/failure.h"
#include "platform/ui/drag.h"
#include "platform/ui/errors.h"
#include "platform/ui/keys.h"
#include "platform/ui/twips.h"

namespace platform::ui {

// ---- ListModel -------------------------------------------------------------

namespace {

// Below this many rows one thread makes the keys faster than several start.
constexpr std::size_t kParallelKeyRows = 4096;
// From this many rows the order is made, and the rows put in it, on
// several threads while the windows paint: a longer sort would hold the
// window still.
constexpr std::size_t kParallelSortRows = 20000;

std::size_t Workers() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}

// Frees the rows; a long list takes long to free, on a worker while the
// windows paint.
template <typename Rows>
void Discard(Rows& rows) {
    Rows gone;
    gone.swap(rows);
    if (gone.size() < kParallelSortRows) return;
    RunAndWait({[&gone] { Rows().swap(gone); }});
}

// A collator of its own for another thread, with the same settings: one
// ICU collator is not to be used by two threads at once.
QCollator CollatorLike(const QCollator& c) {
    QCollator copy(c.locale());
    copy.setCaseSensitivity(c.caseSensitivity());
    copy.setNumericMode(c.numericMode());
    copy.setIgnorePunctuation(c.ignorePunctuation());
    return copy;
}

}  // namespace

ListModel::ListModel(QObject* parent)
    : QAbstractTableModel(parent), m_collator(QLocale(QLocale::Japanese)) {}

int ListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return m_bulk ? m_shownCount : count();
}

// A list without columns still shows its texts.
int ListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max<int>(1, m_headers.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    // Qt asks for invalid indexes too (a copy shortcut without a current row).
    if (!index.isValid() || index.model() != this || index.row() >= rowCount() ||
        index.column() >= columnCount())
        return {};
    if (role != Qt::DisplayRole) return {};
    const QStringList& cells = shownRow(index.row()).cells;
    return index.column() < cells.size() ? cells[index.column()] : QString();
}

const ListModel::Row& ListModel::shownRow(int row) const {
    return m_bulk && m_shown ? (*m_shown)[row] : m_rows[row];
}

void ListModel::keepShown() {
    if (m_bulk && !m_shown) m_shown.emplace(m_rows.begin(), m_rows.begin() + m_shownCount);
}

QVariant ListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers[section];
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

QStringList ListModel::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

QMimeData* ListModel::mimeData(const QModelIndexList& indexes) const {
    const QString text = dragText ? dragText() : QString();
    if (text.isEmpty()) return nullptr;  // nothing to drag
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

void ListModel::setHeaders(const QStringList& headers) {
    const int before = columnCount();
    const int after = std::max<int>(1, headers.size());
    if (after > before) {
        beginInsertColumns({}, before, after - 1);
        m_headers = headers;
        endInsertColumns();
    } else if (after < before) {
        beginRemoveColumns({}, after, before - 1);
        m_headers = headers;
        endRemoveColumns();
    } else {
        m_headers = headers;
    }
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, after - 1);
}

void ListModel::clear() {
    checkIdle();
    if (!m_bulk) beginResetModel();
    std::vector<Row> rows, shown;
    rows.swap(m_rows);
    if (m_shown) shown.swap(*m_shown);
    m_shown.reset();
    m_keysPending = false;
    m_sortedCount = 0;
    m_disordered = false;
    if (!m_bulk) {
        endResetModel();
    } else if (m_shownCount > 0) {
        // The views learn of the clear at once, so the old rows go now and
        // a long fill never holds two lists; they see it empty until the end.
        m_shownCount = 0;
        endResetModel();
        beginResetModel();
    }
    // Once no view sees them.
    Discard(rows);
    Discard(shown);
}

void ListModel::beginBulk() {
    checkIdle();
    if (m_bulk++ > 0) return;
    beginResetModel();
    m_shownCount = count();
}

void ListModel::endBulk() {
    checkIdle();
    if (m_bulk == 0) return;
    if (m_bulk > 1) {
        --m_bulk;
        return;
    }
    // Still in bulk: the sort moves the rows without telling the views,
    // which go on seeing the rows of before or none while it runs.
    settle();
    m_bulk = 0;
    m_shown.reset();
    m_shownCount = 0;
    endResetModel();
}

void ListModel::appendRow(QStringList cells) {
    checkIdle();
    const int row = static_cast<int>(m_rows.size());
    Row r{std::move(cells), std::nullopt};
    // In bulk the key waits for the sort at the end, which makes all the
    // missing ones at once.
    if (m_bulk && m_sortColumn >= 0)
        m_keysPending = true;
    else
        computeKey(r);
    if (!m_bulk) beginInsertRows({}, row, row);
    m_rows.push_back(std::move(r));
    if (m_sortColumn < 0) m_sortedCount = m_rows.size();
    if (!m_bulk) endInsertRows();
}

void ListModel::removeRow(int row) {
    checkIdle();
    if (!m_bulk) beginRemoveRows({}, row, row);
    if (row < m_shownCount) keepShown();
    m_rows.erase(m_rows.begin() + row);
    if (static_cast<size_t>(row) < m_sortedCount) --m_sortedCount;
    if (!m_bulk) endRemoveRows();
}

const QString& ListModel::cell(int row, int column) const {
    static const QString empty;
    const QStringList& cells = m_rows[row].cells;
    return column >= 0 && column < cells.size() ? cells[column] : empty;
}

void ListModel::setCell(int row, int column, const QString& text) {
    checkIdle();
    if (row < m_shownCount) keepShown();
    Row& r = m_rows[row];
    while (r.cells.size() <= column) r.cells.append(QString());
    r.cells[column] = text;
    if (column == m_sortColumn) {
        computeKey(r);
        // The row stays where it is until the list is next sorted, so that
        // a caller holding its position keeps writing to the same row.
        m_disordered = true;
    }
    if (!m_bulk) Q_EMIT dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

void ListModel::sortRows(int column) {
    setSortColumn(column);
    m_disordered = true;
    settle();
}

void ListModel::setSortColumn(int column) {
    checkIdle();
    if (column == m_sortColumn) return;
    m_sortColumn = column;
    for (Row& r : m_rows) r.key.reset();
    m_keysPending = column >= 0 && !m_rows.empty();
    if (column < 0) {
        m_sortedCount = m_rows.size();
        m_disordered = false;
    } else {
        m_disordered = true;
    }
}

void ListModel::computeKey(Row& row) const {
    if (m_sortColumn < 0) {
        row.key.reset();
        return;
    }
    const QString& text = m_sortColumn < row.cells.size() ? row.cells[m_sortColumn] : QString();
    row.key.emplace(m_collator.sortKey(text));
}

void ListModel::checkIdle() const {
    if (m_busy)
        throw Failure(errnum::InvalidCall,
                      QStringLiteral("the list changed while its rows were being sorted"));
}

void ListModel::ensureKeys() {
    if (!m_keysPending || m_busy) return;
    m_keysPending = false;
    if (m_sortColumn < 0) return;
    std::vector<Row*> missing;
    for (Row& r : m_rows)
        if (!r.key) missing.push_back(&r);
    const std::size_t n = missing.size();
    const auto make = [&](std::size_t begin, std::size_t end, const QCollator& collator) {
        static const QString none;
        for (std::size_t i = begin; i < end; ++i) {
            const QStringList& cells = missing[i]->cells;
            missing[i]->key.emplace(
                collator.sortKey(m_sortColumn < cells.size() ? cells[m_sortColumn] : none));
        }
    };
    if (n < kParallelKeyRows) {
        make(0, n, m_collator);
        return;
    }
    // The sort keys are most of the cost of listing many rows: a long list
    // has them made on several cores, while the windows paint.
    const std::size_t threads = Workers();
    const std::size_t chunk = (n + threads - 1) / threads;
    std::vector<std::function<void()>> tasks;
    for (std::size_t t = 0; t < threads; ++t)
        tasks.emplace_back([&, t] {
            const QCollator collator = CollatorLike(m_collator);
            make(std::min(n, t * chunk), std::min(n, (t + 1) * chunk), collator);
        });
    const QScopedValueRollback busy(m_busy, true);
    RunAndWait(std::move(tasks));
}

bool ListModel::less(const Row& a, const Row& b) const {
    return a.key->compare(*b.key) < 0;
}

int ListModel::settledPosition(int row) {
    ensureKeys();
    const Row& r = m_rows[row];
    if (m_sortColumn < 0) return row;
    const auto sortedEnd = m_rows.begin() + m_sortedCount;
    // Rows equal to it that are already in place, or came earlier, stay
    // before it: the sort is stable.
    int pos = static_cast<int>(
        std::upper_bound(m_rows.begin(), sortedEnd, r,
                         [this](const Row& a, const Row& b) { return less(a, b); }) -
        m_rows.begin());
    for (auto it = sortedEnd; it != m_rows.begin() + row; ++it)
        if (!less(r, *it)) ++pos;
    return pos;
}

void ListModel::settle() {
    // Asked again while it waits for its workers (a settle the view queued):
    // the one running does it.
    if (m_sortColumn < 0 || m_busy) return;
    ensureKeys();
    const size_t n = m_rows.size();
    if (!m_disordered && m_sortedCount == n) return;
    std::vector<int> order;
    if (n >= kParallelSortRows) {
        order = parallelOrder();
    } else {
        order.resize(n);
        std::iota(order.begin(), order.end(), 0);
        const auto cmp = [this](int a, int b) { return less(m_rows[a], m_rows[b]); };
        if (m_disordered) {
            std::stable_sort(order.begin(), order.end(), cmp);
        } else {
            // Sorting only the waiting rows and merging keeps adding rows one
            // by one from costing a full sort each time.
            const auto mid = order.begin() + m_sortedCount;
            std::stable_sort(mid, order.end(), cmp);
            std::inplace_merge(order.begin(), mid, order.end(), cmp);
        }
    }
    m_sortedCount = n;
    m_disordered = false;
    reorder(order);
}

std::vector<int> ListModel::parallelOrder() {
    const QScopedValueRollback busy(m_busy, true);
    const std::size_t n = m_rows.size();
    // Equal keys keep their present order, as in a stable sort: with the
    // position as the last criterion every order of the work gives the
    // same rows.
    std::vector<const QCollatorSortKey*> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = &*m_rows[i].key;
    const auto cmp = [&keys](int a, int b) {
        const int c = keys[std::size_t(a)]->compare(*keys[std::size_t(b)]);
        return c < 0 || (c == 0 && a < b);
    };
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);

    // Pieces sorted each on a worker; rows already in order are one piece.
    std::vector<std::size_t> bounds{0};
    const std::size_t sorted = m_disordered ? 0 : m_sortedCount;
    if (sorted > 0) bounds.push_back(sorted);
    const std::size_t pieces = Workers();
    for (std::size_t p = 1; p <= pieces; ++p) {
        const std::size_t bound = sorted + (n - sorted) * p / pieces;
        if (bound > bounds.back()) bounds.push_back(bound);
    }
    {
        std::vector<std::function<void()>> tasks;
        for (std::size_t j = sorted > 0 ? 1 : 0; j + 1 < bounds.size(); ++j)
            tasks.emplace_back([&, j] {
                std::sort(order.begin() + std::ptrdiff_t(bounds[j]),
                          order.begin() + std::ptrdiff_t(bounds[j + 1]), cmp);
            });
        RunAndWait(std::move(tasks));
    }

    // The pieces merged two by two, each pair on a worker, until one is left.
    std::vector<int> merged(n);
    while (bounds.size() > 2) {
        std::vector<std::function<void()>> tasks;
        std::vector<std::size_t> next{0};
        for (std::size_t j = 0; j + 1 < bounds.size(); j += 2) {
            const std::size_t begin = bounds[j], mid = bounds[j + 1];
            const std::size_t end = j + 2 < bounds.size() ? bounds[j + 2] : mid;
            tasks.emplace_back([&, begin, mid, end] {
                std::merge(order.begin() + std::ptrdiff_t(begin),
                           order.begin() + std::ptrdiff_t(mid), order.begin() + std::ptrdiff_t(mid),
                           order.begin() + std::ptrdiff_t(end),
                           merged.begin() + std::ptrdiff_t(begin), cmp);
            });
            next.push_back(end);
        }
        RunAndWait(std::move(tasks));
        order.swap(merged);
        bounds.swap(next);
    }
    return order;
}

void ListModel::reorder(const std::vector<int>& order) {
    bool identity = true;
    for (size_t i = 0; i < order.size() && identity; ++i) identity = order[i] == int(i);
    if (identity) return;
    // A long list is copied in its new order before the views hear of it
    // (they may paint it as it is meanwhile), a short one moved after.
    const bool copied = order.size() >= kParallelSortRows;
    std::vector<Row> rows;
    if (copied || m_bulk) rows = reordered(order);
    if (m_bulk) {
        // The views may paint while the old rows are freed.
        if (copied) keepShown();
        m_rows.swap(rows);
        Discard(rows);
        return;
    }

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPosition(order.size());
    for (size_t i = 0; i < order.size(); ++i) newPosition[order[i]] = static_cast<int>(i);
    if (!copied) rows = reordered(order);
    m_rows.swap(rows);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) after << index(newPosition[i.row()], i.column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    Discard(rows);
}

std::vector<ListModel::Row> ListModel::reordered(const std::vector<int>& order) {
    const std::size_t n = order.size();
    std::vector<Row> rows;
    if (n < kParallelSortRows) {
        // Moved: the views do not read them until told of the new order.
        rows.reserve(n);
        for (int old : order) rows.push_back(std::move(m_rows[std::size_t(old)]));
        return rows;
    }
    // Copies, which share the texts and the keys, made on workers: the
    // views may go on reading the rows as they are meanwhile.
    const QScopedValueRollback busy(m_busy, true);
    // Even making room for a million rows takes long (its pages are new).
    RunAndWait({[&rows, n] { rows.resize(n); }});
    const std::size_t pieces = Workers();
    std::vector<std::function<void()>> tasks;
    for (std::size_t p = 0; p < pieces; ++p)
        tasks.emplace_back([&, begin = n * p / pieces, end = n * (p + 1) / pieces] {
            for (std::size_t i = begin; i < end; ++i) rows[i] = m_rows[std::size_t(order[i])];
        });
    RunAndWait(std::move(tasks));
    return rows;
}

// ---- ListView --------------------------------------------------------------

ListView::ListView(QWidget* parent) : QTreeView(parent), m_model(new ListModel(this)) {
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The program picks the sort key on a header click; the header only
    // reports the click.
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, &ListView::ColumnClick);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    m_model->dragText = [this] {
        const QModelIndex current = currentIndex();
        return current.isValid() ? m_model->cell(current.row(), 0) : QString();
    };
    m_model->setSortColumn(m_sortKey);
}

void ListView::AddColumn(const QString& header, int widthTwips) {
    m_model->setHeaders(m_model->headers() + QStringList{header});
    const int column = static_cast<int>(m_model->headers().size()) - 1;
    this->header()->resizeSection(column, TwipsToPixelsX(widthTwips));
}

void ListView::FitColumn(int column, const QString& widest, int givingColumn) {
    // The styles put a focus margin and one pixel on each side of a cell's text.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const int cell = fontMetrics().horizontalAdvance(widest) + margin;
    const int width = std::max({cell, header()->sectionSizeHint(column), columnWidth(column)});
    if (givingColumn >= 0) {
        const int giving = columnWidth(givingColumn);
        const int gain = width - columnWidth(column);
        header()->resizeSection(givingColumn,
                                std::max(giving - gain, header()->sectionSizeHint(givingColumn)));
    }
    header()->resizeSection(column, width);
}

int ListView::ColumnCount() const {
    return static_cast<int>(m_model->headers().size());
}

void ListView::Clear() {
    m_model->clear();
}

int ListView::AddRow(const QString& text, const QStringList& subItems) {
    // A waiting position is only computed against rows in order.
    if (m_batch == 0 && m_model->disordered()) m_model->settle();
    QStringList cells{text};
    cells += subItems;
    m_model->appendRow(std::move(cells));
    const int row = m_model->count() - 1;
    if (!m_sorted || m_batch > 0) return row;
    const int position = m_model->settledPosition(row);
    // Merging once 2 sqrt(n) rows wait keeps both the scan of the waiting
    // rows and the merges at O(n sqrt n) for n rows added one by one (the
    // factor balances a merge's moves against the scan's comparisons).
    const int waiting = m_model->pendingCount();
    if (waiting > 32 && double(waiting) * waiting > 4.0 * m_model->count())
        m_model->settle();
    else
        scheduleSettle();
    return position;
}

int ListView::Count() const {
    return m_model->count();
}

QString ListView::Text(int row) const {
    checkedIndex(row);
    return m_model->cell(row, 0);
}

namespace {
void CheckSubItem(int index, int columns) {
    if (index < 1 || index >= columns)
        throw Failure(
            errnum::InvalidPropertyValue,
            QStringLiteral("sub-item %1 of a list of %2 columns").arg(index).arg(columns));
}
}  // namespace

QString ListView::SubItem(int row, int index) const {
    checkedIndex(row);
    CheckSubItem(index, ColumnCount());
    return m_model->cell(row, index);
}

void ListView::SetSubItem(int row, int index, const QString& text) {
    checkedIndex(row);
    CheckSubItem(index, ColumnCount());
    m_model->setCell(row, index, text);
}

void ListView::Remove(int row) {
    checkedIndex(row);
    m_model->removeRow(row);
}

bool ListView::Selected(int row) const {
    checkedIndex(row);
    return selectionModel()->isRowSelected(row, {});
}

void ListView::SetSelected(int row, bool selected) {
    const QModelIndex index = checkedIndex(row);
    selectionModel()->select(
        index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                   QItemSelectionModel::Rows);
}

int ListView::SelectedCount() const {
    settle();
    return static_cast<int>(selectionModel()->selectedRows().size());
}

int ListView::CurrentRow() const {
    settle();
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

int ListView::SelectedRow() const {
    const int current = CurrentRow();
    if (current >= 0 && Selected(current)) return current;
    for (int row = 0; row < Count(); ++row)
        if (Selected(row)) return row;
    return -1;
}

// Making a row current selects it as well, and keeps the rows already
// selected (the list selects several).
void ListView::SetCurrentRow(int row) {
    if (row < 0) {
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex index = checkedIndex(row);
    selectionModel()->setCurrentIndex(index,
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    scrollTo(index);
}

void ListView::SetSortKey(int column) {
    m_sortKey = column;
    if (!m_sorted) return;
    m_model->setSortColumn(column);
    if (m_batch == 0) m_model->sortRows(column);
}

void ListView::SetSorted(bool sorted) {
    m_sorted = sorted;
    m_model->setSortColumn(sorted ? m_sortKey : -1);
    if (sorted && m_batch == 0) m_model->sortRows(m_sortKey);
}

void ListView::BeginBatch() {
    ++m_batch;
    m_model->beginBulk();
}

void ListView::EndBatch() {
    if (m_batch == 0) return;
    --m_batch;
    m_model->endBulk();
}

void ListView::settle() const {
    if (m_batch == 0 && m_model->pendingCount() > 0 && !m_model->disordered()) m_model->settle();
}

// The view shows the rows in order as soon as the event loop comes round,
// before it lays them out.
void ListView::scheduleSettle() {
    if (m_settleQueued) return;
    m_settleQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_settleQueued = false;
            settle();
        },
        Qt::QueuedConnection);
}

QModelIndex ListView::checkedIndex(int row) const {
    settle();
    if (row < 0 || row >= m_model->count())
        throw Failure(IndexOutOfBounds,
                      QStringLiteral("list row %1 of %2").arg(row).arg(m_model->count()));
    return m_model->index(row, 0);
}

void ListView::keyPressEvent(QKeyEvent* e) {
    Q_EMIT KeyDown(KeyCode(e), ShiftState(e->modifiers()));
    QTreeView::keyPressEvent(e);
}

void ListView::keyReleaseEvent(QKeyEvent* e) {
    // A held key repeats press and release; only the last release is one.
    if (!e->isAutoRepeat()) Q_EMIT KeyUp(KeyCode(e), ShiftState(e->modifiers()));
    QTreeView::keyReleaseEvent(e);
}

// The click selects first, so a handler sees the row under the mouse as the
// current one.
void ListView::mousePressEvent(QMouseEvent* e) {
    QTreeView::mousePressEvent(e);
    const QPoint p = e->position().toPoint();
    Q_EMIT MouseDown(ButtonNumber(e->button()), ShiftState(e->modifiers()), p.x(), p.y());
}

void ListView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    Q_EMIT MouseMove(ButtonNumber(e->buttons()), ShiftState(e->modifiers()), p.x(), p.y());
    QTreeView::mouseMoveEvent(e);
}

void ListView::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) Q_EMIT DblClick();
}

// Qt decides when a press and a move make a drag; the drag itself goes
// through StartTextDrag so that tests can record it.
void ListView::startDrag(Qt::DropActions) {
    const std::unique_ptr<QMimeData> data(m_model->mimeData(selectedIndexes()));
    if (HasText(data.get())) StartTextDrag(this, DropText(data.get()));
}

}  // namespace platform::ui
