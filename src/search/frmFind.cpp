#include "search/frmFind.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/lookups.h"
#include "db/required.h"
#include "db/vocabulary.h"
#include "links/links.h"
#include "platform/busy.h"
#include "platform/db/criteria.h"
#include "platform/db/database.h"
#include "platform/db/dberrors.h"
#include "platform/db/recordset.h"
#include "platform/db/scan.h"
#include "platform/ui/command.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/twips.h"
#include "records/frmDataSelect.h"

namespace ui = platform::ui;
using platform::ui::Describe;
using platform::ui::EventHook;

namespace {

constexpr double kWidth = 5520;
constexpr double kHeight = 2400;

QCheckBox* MakeKindBox(QWidget* parent, const char* name, const QString& caption,
                       const QString& accessibleName, double top) {
    auto* box = new QCheckBox(caption, parent);
    Describe(box, name, accessibleName);
    box->setChecked(true);
    box->setFocusPolicy(Qt::StrongFocus);
    ui::MoveTwips(box, 1560, top, 2280, 300);
    return box;
}

constexpr int kProgressIntervalMs = 100;
// A search shorter than this shows no progress.
constexpr qint64 kQuietMs = 300;
const QString kSearchingText = QStringLiteral("全文検索中です。 (%1%)");

struct Kind {
    bool ticked;
    RecordsetPtr table;
    const QString& title;
};

QString TextOf(const QVariant& value) {
    return value.isNull() ? QString(QLatin1String("")) : value.toString();
}

// The names and Object_IDs of the hits of table, in table order. A hit is
// named from its own row when that is the row GetDataName finds for its
// Object_ID: the table its kind letter names, and no other row holding the
// same Object_ID. Any other hit is looked up as before.
void NameHits(const platform::db::ScanHits& hits, const RecordsetPtr& table, QStringList& names,
              QStringList& ids) {
    QSet<QString> repeated;
    for (const QVariant& value : hits.repeated) repeated.insert(TextOf(value));
    names.reserve(qsizetype(hits.rowids.size()));
    ids.reserve(qsizetype(hits.rowids.size()));
    for (const std::vector<QVariant>& row : hits.values) {
        const QString id = TextOf(row[1]);
        const bool own = row[1].typeId() == QMetaType::QString && NamingTable(id) == table &&
                         !repeated.contains(id);
        names << (own ? TextOf(row[0]) : GetDataName(id));
        ids << id;
    }
}

// The main window's status panel, where long work shows how far it is.
QLabel* StatusPanel() {
    ui::Form* main = ui::Forms::Find(QStringLiteral("frmMainMenu"));
    auto* bar = main ? main->findChild<ui::StatusBar*>(QStringLiteral("sbStatus")) : nullptr;
    return bar ? bar->Panel(QStringLiteral("Status")) : nullptr;
}

// Name or Explanation contains text anywhere. The text is one quoted value
// with its quotes doubled, so a quote is searched for as a quote; the
// engine's "*" and "?" keep their meaning.
QString ContainsCriteria(const QString& text) {
    const QString pattern = QStringLiteral("'*") + CriteriaValue(text) + QStringLiteral("*'");
    return QStringLiteral("Name Like ") + pattern + QStringLiteral(" OR Explanation Like ") +
           pattern;
}

}  // namespace

frmFind::frmFind() : Form(QStringLiteral("frmFind")) {
    SetCaption(QStringLiteral("全文検索画面"));

    lblFind = new QLabel(QStringLiteral("検索文字列 ："), this);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    ui::MoveTwips(lblFind, 120, 150, 1380, 255);

    txtFind = new QLineEdit(this);
    Describe(txtFind, "txtFind", QStringLiteral("検索文字列"));
    ui::MoveTwips(txtFind, 1560, 100, 3720, 330);
    lblFind->setBuddy(txtFind);

    chkMain = MakeKindBox(this, "chkMain", QStringLiteral("定義データ(&M)"),
                          QStringLiteral("定義データ"), 560);
    chkRefDoc = MakeKindBox(this, "chkRefDoc", QStringLiteral("文献データ(&R)"),
                            QStringLiteral("文献データ"), 900);
    chkRefFile = MakeKindBox(this, "chkRefFile", QStringLiteral("ファイルデータ(&F) "),
                             QStringLiteral("ファイルデータ"), 1240);

    cmdFind = new QPushButton(QStringLiteral("検索(&S)"), this);
    Describe(cmdFind, "cmdFind", QStringLiteral("検索"));
    cmdFind->setDefault(true);
    ui::MoveTwips(cmdFind, 4080, 1180, 1200, 375);

    setTabOrder(txtFind, chkMain);
    setTabOrder(chkMain, chkRefDoc);
    setTabOrder(chkRefDoc, chkRefFile);
    setTabOrder(chkRefFile, cmdFind);
    txtFind->setFocus();

    ConnectClick(cmdFind, "cmdFind_Click", this, &frmFind::cmdFind_Click);
    new EventHook(txtFind, [this](QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        const int code = ui::KeyCode(static_cast<QKeyEvent*>(e));
        bool closed = false;
        WithHandler(QStringLiteral("txtFind_KeyPress"), [&] {
            txtFind_KeyPress(code);
            closed = !isLoaded();
        });
        return closed;
    });

    // Enter belongs to the window, whichever control has the focus.
    SetKeyPreview(true);
    ui::ResizeWindowTwips(this, kWidth, kHeight);
}

void frmFind::cmdFind_Click() {
    // The program may end while the search waits for its workers, and the
    // window with it.
    const QPointer<frmFind> self(this);
    if (!chkMain->isChecked() && !chkRefDoc->isChecked() && !chkRefFile->isChecked()) {
        ui::MsgBox(QStringLiteral("検索するデータの種別が選択されていません。"), ui::mb::OKOnly,
                   title::Audit);
    } else if (txtFind->text().isEmpty()) {
        ui::MsgBox(QStringLiteral("検索する文字列が入力されていません。"), ui::mb::OKOnly,
                   title::Audit);
    } else {
        Search(txtFind->text());
    }
    // A refused search loads no hidden selection window just to name it: a
    // later link would open under this caption.
    if (auto* results =
            qobject_cast<frmDataSelect*>(ui::Forms::Find(QStringLiteral("frmDataSelect"))))
        results->SetCaption(QStringLiteral("検索結果"));
    if (self && std::exchange(m_closeAfterSearch, false) && !ui::Forms::Ending()) Unload();
}

void frmFind::Search(const QString& text) {
    const QString criteria = ContainsCriteria(text);
    const std::array kinds{Kind{chkMain->isChecked(), grsMain, title::MainData},
                           Kind{chkRefDoc->isChecked(), grsRefDoc, title::RefDocData},
                           Kind{chkRefFile->isChecked(), grsRefFile, title::RefFileData}};
    const std::shared_ptr<platform::db::Database> database = gdbData;

    // The kinds searched in one pass over their table: a recordset of the
    // whole table, and criteria that fit its fields. Any other kind takes
    // the filter as it stands, which reports what is wrong in its turn.
    std::vector<platform::db::ScanTable> tables;
    std::array<int, 3> tableOf{-1, -1, -1};
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const Kind& kind = kinds[k];
        if (!kind.ticked || !kind.table || !kind.table->wholeTable()) continue;
        const QStringList& fields = kind.table->columns();
        if (fields.size() < 2) continue;
        platform::db::ScanTable table;
        bool fits = false;
        IgnoringFailures([&] {
            table.criteria = platform::db::CompileCriteria(criteria, fields);
            fits = true;
        });
        if (!fits) continue;
        table.table = kind.table->table();
        table.columns = {fields[0], fields[1]};  // Name, Object_ID
        table.repeatsOf = fields[1];
        tableOf[k] = int(tables.size());
        tables.push_back(std::move(table));
    }

    std::vector<platform::db::ScanHits> found;
    bool scanned = false;
    if (!tables.empty() && database) {
        const QString file = platform::db::ParallelScanFile(*database);
        if (!file.isEmpty()) {
            std::uint32_t version = 0;
            const ScanOutcome outcome = ScanWhileAnswering(file, tables, found, version);
            // Closed, ended, or another file opened meanwhile: these hits
            // belong to nobody now.
            if (outcome == ScanOutcome::Abandoned) return;
            // Written since the state the hits were read from, here or by
            // another instance: they may name rows that are gone, so the
            // pass below on the program's own connection lists what the
            // file holds now.
            if (outcome == ScanOutcome::Done)
                IgnoringFailures([&] { scanned = database->FileVersion() == version; });
        }
    }

    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const Kind& kind = kinds[k];
        if (!kind.ticked) continue;
        int listed = 0;
        if (const int t = tableOf[k]; t >= 0) {
            platform::db::ScanHits hits;
            if (scanned) {
                hits = std::move(found[std::size_t(t)]);
            } else {
                // The same pass on the program's own connection.
                std::vector<platform::db::ScanHits> one;
                if (!WithHandler(QStringLiteral("GetFilterResult"), [&] {
                        one = platform::db::ScanOnConnection(Required(database),
                                                             {tables[std::size_t(t)]});
                    }))
                    continue;
                hits = std::move(one.front());
            }
            QStringList names, ids;
            NameHits(hits, kind.table, names, ids);
            listed = ListNamedItems(names, ids);
        } else {
            const RecordsetPtr hits = GetFilterResult(kind.table, criteria);
            // GetFilterResult has reported its failure; listing nothing would
            // only report it again under another name.
            if (!hits) continue;
            listed = CreateDataList(hits, false, true);
        }
        // The count beside the list counts the list: every kind appended
        // so far and the hits of earlier searches still shown, not only
        // this kind's hits.
        if (auto* results =
                qobject_cast<frmDataSelect*>(ui::Forms::Find(QStringLiteral("frmDataSelect"))))
            results->sbStatus->SetText(
                3, kShownCountPrefix + QString::number(results->lsvData->Count()));
        if (listed == platform::db::err::NoCurrentRecord)
            ui::MsgBox(kNotFoundText, ui::mb::OKOnly, kind.title);
    }
}

frmFind::ScanOutcome frmFind::ScanWhileAnswering(const QString& file,
                                                 const std::vector<platform::db::ScanTable>& tables,
                                                 std::vector<platform::db::ScanHits>& found,
                                                 std::uint32_t& version) {
    const std::shared_ptr<platform::db::Database> database = gdbData;
    platform::db::ParallelScan scan(file, tables, {});
    const QPointer<frmFind> self(this);

    m_searching = true;
    m_stopSearch = false;
    m_scan = &scan;
    cmdFind->setEnabled(false);
    QPointer<QLabel> status = StatusPanel();
    const QString before = status ? status->text() : QString();
    QString shown;
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(kProgressIntervalMs);
    connect(&tick, &QTimer::timeout, this, [&] {
        if (!status || clock.elapsed() < kQuietMs) return;
        shown = kSearchingText.arg(int(scan.Progress() * 100));
        status->setText(shown);
    });
    tick.start();
    {
        // The search is the command that runs: the windows paint, this one
        // answers so that Esc or a close stops it, and nothing else starts
        // before it has ended.
        const ui::CommandWait answering(this);
        platform::RunAndWait({[&scan] {
            scan.Start();
            scan.Wait();
        }});
    }
    tick.stop();

    if (!self) return ScanOutcome::Abandoned;
    m_scan = nullptr;
    // Unless something else has written the panel since.
    if (status && !shown.isEmpty() && status->text() == shown) status->setText(before);
    m_searching = false;
    if (!ui::Forms::Ending()) cmdFind->setEnabled(true);
    // Stopped, ended, or another file open: these hits belong to nobody now.
    if (m_stopSearch || ui::Forms::Ending() || gdbData != database) return ScanOutcome::Abandoned;
    bool done = false;
    IgnoringFailures([&] {
        found = scan.Results();
        version = scan.FileVersion();
        done = true;
    });
    return done ? ScanOutcome::Done : ScanOutcome::Failed;
}

void frmFind::Form_Unload(int& cancel) {
    if (!m_searching) return;
    // The search stops first; the window goes once it has returned.
    m_stopSearch = true;
    if (m_scan) m_scan->Cancel();
    m_closeAfterSearch = true;
    cancel = 1;
}

bool frmFind::Form_KeyDown(int keyCode, int) {
    if (keyCode != ui::key::Return) return false;
    WithHandler(QStringLiteral("Form_KeyDown"), [&] { cmdFind->click(); });
    return true;
}

void frmFind::txtFind_KeyPress(int keyAscii) {
    if (keyAscii == ui::key::Escape) Unload();
}
