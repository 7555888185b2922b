#include "info/frmCategoryInfo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "app/globals.h"
#include "app/handler.h"
#include "db/tree.h"
#include "db/vocabulary.h"
#include "platform/busy.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/ui/controls.h"
#include "platform/ui/twips.h"

namespace ui = platform::ui;

namespace {

// Wide enough for every column at the start.
constexpr double kWidth = 12000;
constexpr double kHeight = 6600;
constexpr int kNameWidthTwips = 3000;
constexpr int kRetryMs = 100;

const QString kCounting = QStringLiteral("集計中です。");
const QString kCountedText = QStringLiteral("分類 %1 件のデータ数を集計しました。");
const QString kNotCounted = QStringLiteral("集計を完了できませんでした。");
const QString kNoDatabase = QStringLiteral("データベースが開かれていません。");

// The unclassified rows, named as what the tree's nodes of them list.
struct Unclassified {
    const QString& key;
    QString name;
};
const Unclassified kUnclassified[kCountedKinds] = {
    {node::MainNoCategory, QStringLiteral("未分類の定義データ")},
    {node::RefDocNoCategory, QStringLiteral("未分類の文献データ")},
    {node::RefFileNoCategory, QStringLiteral("未分類のファイルデータ")},
};

// The categories under "分類別" as the main window's tree holds them, in its
// order: each node, then the nodes below it.
void AddCategories(const ui::TreeView& tree, const QTreeWidgetItem* item, int parent,
                   std::vector<CategoryCountModel::Row>& rows, std::vector<CategoryNode>& nodes,
                   int offset) {
    for (int c = 0; c < item->childCount(); ++c) {
        const QTreeWidgetItem* child = item->child(c);
        const int index = int(rows.size());
        CategoryCountModel::Row row;
        row.key = tree.KeyOf(child);
        row.name = child->text(0);
        row.parent = parent;
        rows.push_back(std::move(row));
        nodes.push_back({rows.back().key, parent < 0 ? -1 : parent - offset});
        AddCategories(tree, child, index, rows, nodes, offset);
    }
}

}  // namespace

// One count under way: what the workers and the window share.
struct frmCategoryInfo::Run {
    std::atomic<bool> cancel{false};
    std::weak_ptr<platform::db::Database> database;
    QFutureWatcher<Outcome> watcher;
};

frmCategoryInfo::frmCategoryInfo() : Form(QStringLiteral("frmCategoryInfo")) {
    SetCaption(QStringLiteral("データ分類状況表示画面"));

    lblStatus = new QLabel(this);
    // Read by its text: how far the count is.
    ui::Describe(lblStatus, "lblStatus");
    tvwCount = new QTreeView(this);
    ui::Describe(tvwCount, "tvwCount", QStringLiteral("分類ごとのデータ数"));
    tvwCount->setModel(&m_model);
    tvwCount->setUniformRowHeights(true);
    tvwCount->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvwCount->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvwCount->setItemsExpandable(true);
    // A double-click chooses the row; its sub-categories stay in sight.
    tvwCount->setExpandsOnDoubleClick(false);
    tvwCount->header()->setStretchLastSection(false);
    tvwCount->header()->resizeSection(0, ui::TwipsToPixelsX(kNameWidthTwips));
    for (int c = 1; c < CategoryCountModel::kColumns; ++c)
        tvwCount->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    cmdClose = new QPushButton(QStringLiteral("閉じる(&X)"), this);
    ui::Describe(cmdClose, "cmdClose", QStringLiteral("閉じる"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStatus);
    layout->addWidget(tvwCount, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);

    ConnectClick(cmdClose, "cmdClose_Click", this, &frmCategoryInfo::Unload);
    // A double-click, and Enter on the current row.
    connect(tvwCount, &QAbstractItemView::activated, this,
            Guard(this, QStringLiteral("tvwCount_DblClick"),
                  [this](const QModelIndex& index) { tvwCount_DblClick(index); }));
    ui::ResizeWindowTwips(this, kWidth, kHeight);
}

frmCategoryInfo::~frmCategoryInfo() {
    StopRun();
}

void frmCategoryInfo::Form_Unload(int&) {
    StopRun();
}

void frmCategoryInfo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        WithHandler(QStringLiteral("Form_KeyPress"), [this] { Unload(); });
        return;
    }
    Form::keyPressEvent(event);
}

void frmCategoryInfo::StopRun() {
    if (!m_run) return;
    m_run->cancel.store(true);
    // A cancelled count ends within a few milliseconds.
    m_run->watcher.waitForFinished();
    m_run.reset();
}

void frmCategoryInfo::Count() {
    StopRun();
    if (!gdbData) {
        m_model.SetRows({});
        lblStatus->setText(kNoDatabase);
        return;
    }
    // The tree follows another instance's categories first, as a click on it does.
    RefreshCategoryTree();
    const ui::TreeView& tree = CategoryTreeView();
    std::vector<CategoryCountModel::Row> rows;
    for (int k = 0; k < kCountedKinds; ++k) {
        CategoryCountModel::Row row;
        row.key = kUnclassified[k].key;
        row.name = kUnclassified[k].name;
        row.kind = k;
        rows.push_back(std::move(row));
    }
    std::vector<CategoryNode> nodes;
    if (const QTreeWidgetItem* categories = tree.item(node::Category))
        AddCategories(tree, categories, -1, rows, nodes, kCountedKinds);
    m_model.SetRows(std::move(rows));
    tvwCount->expandAll();
    lblStatus->setText(kCounting);

    auto run = std::make_shared<Run>();
    run->database = gdbData;
    connect(&run->watcher, &QFutureWatcherBase::finished, this,
            Guard(this, QStringLiteral("frmCategoryInfo_Counted"), [this] { Finished(); }));
    m_run = run;
    // Read on the workers: the file's committed state, never this thread's
    // connection.
    const QString file = gdbData->path();
    run->watcher.setFuture(QtConcurrent::run([run, file, nodes = std::move(nodes)] {
        Outcome out;
        out.failure = platform::CaughtFailure(
            [&] { out.counts = CountCategories(file, nodes, run->cancel); });
        return out;
    }));
}

void frmCategoryInfo::Finished() {
    if (!m_run || !m_run->watcher.isFinished()) return;
    // A command that lets the windows paint in its transaction hears of the
    // count once it is done: nothing is said while it is open.
    if (platform::db::Transaction::OpenCount() > 0) {
        QTimer::singleShot(
            kRetryMs, this,
            Guard(this, QStringLiteral("frmCategoryInfo_Counted"), [this] { Finished(); }));
        return;
    }
    const std::shared_ptr<Run> run = std::exchange(m_run, nullptr);
    Outcome out = run->watcher.result();
    // Another knowledge base was opened meanwhile: what was read of this one
    // is dropped, and that one is counted.
    const auto database = run->database.lock();
    if (!database || database != gdbData) {
        Count();
        return;
    }
    if (out.failure) {
        lblStatus->setText(kNotCounted);
        std::rethrow_exception(out.failure);
    }
    // Changed while it was read: counted again, from the tree as it is now.
    if (out.counts.stamp == 0 || database->FileVersion() != out.counts.stamp) {
        Count();
        return;
    }
    std::vector<KindCounts> direct(kCountedKinds), withSub(kCountedKinds);
    for (int k = 0; k < kCountedKinds; ++k)
        direct[std::size_t(k)][std::size_t(k)] = out.counts.unclassified[std::size_t(k)];
    direct.insert(direct.end(), out.counts.direct.begin(), out.counts.direct.end());
    withSub.insert(withSub.end(), out.counts.withSub.begin(), out.counts.withSub.end());
    m_model.SetCounts(direct, withSub);
    lblStatus->setText(kCountedText.arg(out.counts.direct.size()));
    Q_EMIT Counted();
}

void frmCategoryInfo::tvwCount_DblClick(const QModelIndex& index) {
    const QString key = m_model.Key(index);
    if (!key.isEmpty()) Q_EMIT NodeChosen(key);
}
