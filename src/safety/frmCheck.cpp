/*
 * Checks the open knowledge base on a worker thread, lists the findings by kind and removes
 * dangling rows on request. Check starts a Run, which the worker and the window share; a timer
 * carries its progress to the bar, and Finished takes over the result. Findings count only for the
 * state they were read from, so Finished and cmdRepair_Click compare the database and its version
 * with those of the check and start over when they differ. A repair also ends in a new check. The
 * worker touches only the Run and its own copies of the paths, never a widget.
 */
#include "safety/frmCheck.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "platform/busy.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"
#include "safety/backups.h"
#include "safety/repair.h"

namespace ui = platform::ui;

namespace {

constexpr double kWidth = 8400;
constexpr double kHeight = 6600;
// Also the wait before Finished tries again while a transaction is open.
constexpr int kProgressIntervalMs = 100;
constexpr int kPermille = 1000;

const QString kChecking = QStringLiteral("検査中です。");
const QString kNothingFound = QStringLiteral("問題は見つかりませんでした。");
const QString kFoundText = QStringLiteral("問題が %1 件見つかりました。");
const QString kDamagedText =
    QStringLiteral("データベースファイルが破損しています。バックアップからの復元をお勧めします。");
const QString kNoDatabase = QStringLiteral("データベースが開かれていません。");
const QString kNotFinished = QStringLiteral("検査を完了できませんでした。");
const QString kChangedText =
    QStringLiteral("検査の後にデータベースが変更されました。もう一度検査します。");

// "リンク 2 件と分類 3 件": the rows a repair removes, by table.
QString RowsText(int links, int classifications) {
    // A count of zero is left out with its joining word, so 2 links and 0 classifications give
    // "リンク 2 件". Two zeros give an empty text.
    QStringList parts;
    if (links > 0) parts << QStringLiteral("リンク %1 件").arg(links);
    if (classifications > 0) parts << QStringLiteral("分類 %1 件").arg(classifications);
    return parts.join(u'と');
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& accessibleName) {
    auto* button = new QPushButton(caption, parent);
    ui::Describe(button, name, accessibleName);
    return button;
}

ui::ListView* MakeList(QWidget* parent, const char* name, const QString& accessibleName,
                       std::initializer_list<std::pair<QString, int>> columns) {
    auto* list = new ui::ListView(parent);
    ui::Describe(list, name, accessibleName);
    for (const auto& [header, width] : columns) list->AddColumn(header, width);
    // In the order the check found them.
    list->SetSorted(false);
    return list;
}

}  // namespace

// One check under way: what the worker and the window share.
struct frmCheck::Run {
    // Set by StopRun on the window's thread and read by the check on the worker.
    std::atomic<bool> cancel{false};
    // The share done in thousandths, the unit of the progress bar's range: a share of 0.425 is
    // stored as 425.
    std::atomic<int> permille{0};
    // Weak, so that a check under way does not keep a closed knowledge base alive. It then locks
    // to null, which Finished takes as a change.
    std::weak_ptr<platform::db::Database> database;
    QFutureWatcher<Outcome> watcher;
};

frmCheck::frmCheck() : Form(QStringLiteral("frmCheck")) {
    SetCaption(QStringLiteral("データベースの検査"));

    lblResult = new QLabel(this);
    // Read by its text: what the check found.
    ui::Describe(lblResult, "lblResult");
    pgbCheck = new ui::ProgressBar(this);
    ui::Describe(pgbCheck, "pgbCheck", QStringLiteral("検査の進み具合"));
    pgbCheck->setRange(0, kPermille);
    pgbCheck->setValue(0);
    lsvKind = MakeList(this, "lsvKind", QStringLiteral("検査項目"),
                       {{QStringLiteral("検査項目"), 4200}, {QStringLiteral("件数"), 900}});
    lsvItem = MakeList(this, "lsvItem", QStringLiteral("該当する項目"),
                       {{QStringLiteral("対象"), 2600}, {QStringLiteral("内容"), 5000}});
    cmdCheck = MakeButton(this, "cmdCheck", QStringLiteral("再検査(&C)"), QStringLiteral("再検査"));
    cmdRepair = MakeButton(this, "cmdRepair", QStringLiteral("修復(&R)"), QStringLiteral("修復"));
    cmdClose = MakeButton(this, "cmdClose", QStringLiteral("閉じる(&X)"), QStringLiteral("閉じる"));
    cmdRepair->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblResult);
    layout->addWidget(pgbCheck);
    layout->addWidget(lsvKind, 1);
    layout->addWidget(lsvItem, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {cmdCheck, cmdRepair, cmdClose}) buttons->addWidget(button);
    layout->addLayout(buttons);

    ConnectClick(cmdCheck, "cmdCheck_Click", this, &frmCheck::Check);
    ConnectClick(cmdRepair, "cmdRepair_Click", this, &frmCheck::cmdRepair_Click);
    ConnectClick(cmdClose, "cmdClose_Click", this, &frmCheck::Unload);
    connect(
        lsvKind->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        Guard(this, QStringLiteral("lsvKind_ItemClick"),
              [this](const QModelIndex& current, const QModelIndex&) { ShowKind(current.row()); }));
    m_tick.setInterval(kProgressIntervalMs);
    connect(&m_tick, &QTimer::timeout, this, &frmCheck::ShowProgress);
    ui::ResizeWindowTwips(this, kWidth, kHeight);
}

// Covers a window destroyed without being unloaded; after Form_Unload there is no run left and
// this does nothing.
frmCheck::~frmCheck() {
    StopRun();
}

void frmCheck::Form_Unload(int&) {
    StopRun();
}

void frmCheck::StopRun() {
    if (!m_run) return;
    m_tick.stop();
    // Must come before the wait, which would otherwise last as long as the whole check.
    m_run->cancel.store(true);
    // A cancelled check ends within a few milliseconds.
    m_run->watcher.waitForFinished();
    m_run.reset();
}

// Starts from an empty window each time, so that no finding or repair count of an earlier check
// can be used while the new one runs.
void frmCheck::Check() {
    StopRun();
    m_report = {};
    // Emptied before the list: should clearing the rows change the current one, ShowKind finds no
    // kind for it and shows nothing.
    m_kinds.clear();
    lsvKind->Clear();
    lsvItem->Clear();
    pgbCheck->setValue(0);
    cmdRepair->setEnabled(false);
    if (!gdbData) {
        lblResult->setText(kNoDatabase);
        return;
    }
    lblResult->setText(kChecking);
    cmdCheck->setEnabled(false);

    auto run = std::make_shared<Run>();
    run->database = gdbData;
    // Connected before the future is set, so that even a check that ends at once is heard of.
    connect(&run->watcher, &QFutureWatcherBase::finished, this,
            Guard(this, QStringLiteral("frmCheck_Checked"), [this] { Finished(); }));
    m_run = run;
    // Read on the worker: the file's committed state, never this thread's
    // connection.
    const QString file = gdbData->path();
    const QString folder = RefFileFolder();
    // The run is captured by value, so the worker's share keeps it alive; the paths are copies for
    // the same reason.
    run->watcher.setFuture(QtConcurrent::run([run, file, folder] {
        Outcome out;
        // A failure, a cancelled check included, is carried in the outcome as an exception pointer
        // and thrown again by Finished on the window's thread.
        out.failure = platform::CaughtFailure([&] {
            out.report = CheckKnowledgeBase(file, folder, run->cancel, [&run](double share) {
                run->permille.store(int(share * kPermille));
            });
        });
        return out;
    }));
    m_tick.start();
}

void frmCheck::ShowProgress() {
    if (m_run) pgbCheck->setValue(m_run->permille.load());
}

void frmCheck::Finished() {
    // A late call, from the signal or from the retry below, may arrive after StopRun has dropped
    // its run or after a new check has begun. It is ignored unless the present run is done.
    if (!m_run || !m_run->watcher.isFinished()) return;
    // A command that lets the windows paint in its transaction hears of
    // the check once it is done: nothing is said while it is open.
    if (platform::db::Transaction::OpenCount() > 0) {
        QTimer::singleShot(kProgressIntervalMs, this,
                           Guard(this, QStringLiteral("frmCheck_Checked"), [this] { Finished(); }));
        return;
    }
    // The member is emptied before anything below can throw or call Check, so the window no longer
    // counts as checking and a second call returns at once. The local pointer keeps the run alive
    // while its result is read.
    const std::shared_ptr<Run> run = std::exchange(m_run, nullptr);
    m_tick.stop();
    cmdCheck->setEnabled(true);
    Outcome out = run->watcher.result();
    if (out.failure) {
        lblResult->setText(kNotFinished);
        std::rethrow_exception(out.failure);
    }
    // Another knowledge base opened, or this one changed, since the check
    // read it: its findings are of a state that is gone.
    const auto database = run->database.lock();
    // A damaged file's report is returned before its stamp is set and so holds 0. Comparing that
    // with the file's version would start the check over without end, so only the database itself
    // is compared then.
    if (!database || database != gdbData ||
        (out.report.stamp != 0 && database->FileVersion() != out.report.stamp)) {
        Check();
        return;
    }
    // Kept with the report, so that the repair can tell whether the findings still belong to the
    // open knowledge base.
    m_checked = database;
    m_report = std::move(out.report);
    ShowReport();
    Q_EMIT Checked();
}

void frmCheck::ShowReport() {
    pgbCheck->setValue(kPermille);
    // Kinds without findings get no row, so a row number is not a kind; m_kinds maps one to the
    // other. With findings only of kinds 1 and 7 it holds {1, 7}, and row 1 shows kind 7.
    for (std::size_t k = 0; k < kFindingKinds; ++k) {
        const auto kind = Finding(k);
        if (m_report[kind].empty()) continue;
        lsvKind->AddRow(FindingCaption(kind), {QString::number(m_report[kind].size())});
        m_kinds.push_back(kind);
    }
    const int count = m_report.Count();
    lblResult->setText(m_report.Damaged() ? kDamagedText
                       : count == 0       ? kNothingFound
                                          : kFoundText.arg(count));
    // Only dangling links and classifications can be repaired; a report of missing files alone
    // leaves the button off. A Category row lacking both its item and its category makes two
    // findings but one row to remove, so the count above can exceed the repair's.
    cmdRepair->setEnabled(!m_report.Damaged() &&
                          m_report.danglingLinks + m_report.danglingClassifications > 0);
    if (!m_kinds.empty()) {
        lsvKind->SetCurrentRow(0);
        lsvKind->SetSelected(0, true);
        // Called directly because no change is signalled when row 0 is already the current one.
        ShowKind(0);
    }
}

void frmCheck::ShowKind(int row) {
    lsvItem->Clear();
    // The row is -1 when the list has no current row; the items then stay empty.
    if (row < 0 || row >= int(m_kinds.size())) return;
    const ui::ListBatch batch(*lsvItem);
    for (const FindingRow& finding : m_report[m_kinds[std::size_t(row)]])
        lsvItem->AddRow(finding.target, {finding.detail});
}

void frmCheck::cmdRepair_Click() {
    const int links = m_report.danglingLinks;
    const int classifications = m_report.danglingClassifications;
    if (Checking() || m_report.Damaged() || links + classifications == 0) return;
    const auto database = m_checked.lock();
    // No exception for a stamp of 0 is needed here, as a damaged report has been turned away
    // above.
    if (!database || database != gdbData || database->FileVersion() != m_report.stamp) {
        ui::MsgBox(kChangedText, ui::mb::OKOnly, title::Audit);
        Check();
        return;
    }
    if (ui::MsgBox(QStringLiteral("参照先のない") + RowsText(links, classifications) +
                       QStringLiteral("を削除しますか。"),
                   ui::mb::OKCancel) == ui::mb::Cancel)
        return;
    // The state the repair starts from is kept first.
    BackupBeforeChange();
    // Time passes in the question and the backup, so the stamp goes along with the request. An
    // empty result is told to the user as a change since the check, and the numbers reported
    // afterwards are those removed, not those found.
    const std::optional<RepairCounts> removed = RemoveDanglingRows(m_report.stamp);
    if (!removed) {
        ui::MsgBox(kChangedText, ui::mb::OKOnly, title::Audit);
    } else {
        ui::MsgBox(
            RowsText(removed->links, removed->classifications) + QStringLiteral("を削除しました。"),
            ui::mb::OKOnly);
    }
    // The list shows the knowledge base as it is now.
    Check();
}
