#include "search/frmFind.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/dbfileview.h"
#include "db/lookups.h"
#include "db/nodeitems.h"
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
#include "platform/ui/placement.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/treeview.h"
#include "platform/ui/twips.h"
#include "records/frmDataSelect.h"
#include "search/findsettings.h"

namespace ui = platform::ui;
using platform::ui::Describe;
using platform::ui::EventHook;

namespace {

constexpr double kWidth = 5520;
constexpr double kHeight = 3180;
constexpr double kBoxLeft = 1560;

QCheckBox* MakeBox(QWidget* parent, const char* name, const QString& caption,
                   const QString& accessibleName, double top, double width, bool checked) {
    auto* box = new QCheckBox(caption, parent);
    Describe(box, name, accessibleName);
    box->setChecked(checked);
    box->setFocusPolicy(Qt::StrongFocus);
    ui::MoveTwips(box, kBoxLeft, top, width, 300);
    return box;
}

QCheckBox* MakeKindBox(QWidget* parent, const char* name, const QString& caption,
                       const QString& accessibleName, double top) {
    return MakeBox(parent, name, caption, accessibleName, top, 2280, true);
}

constexpr int kProgressIntervalMs = 100;
// A search shorter than this shows no progress.
constexpr qint64 kQuietMs = 300;
const QString kSearchingText = QStringLiteral("全文検索中です。 (%1%)");
const QString kNoNodeText = QStringLiteral("検索するカテゴリが選択されていません。");
const QStringList kItemColumns{QStringLiteral("Name"), QStringLiteral("Object_ID"),
                               QStringLiteral("Explanation")};

QString TextOf(const QVariant& value) {
    return value.isNull() ? QString(QLatin1String("")) : value.toString();
}

// The names, Object_IDs and places of the hits of table, in table order. A
// hit is named from its own row when that is the row GetDataName finds for
// its Object_ID: the table its kind letter names, and no other row holding
// the same Object_ID. Any other hit is looked up as before.
void NameHits(const platform::db::ScanHits& hits, const RecordsetPtr& table, SearchHits& out) {
    QSet<QString> repeated;
    for (const QVariant& value : hits.repeated) repeated.insert(TextOf(value));
    out.names.reserve(qsizetype(hits.rowids.size()));
    out.ids.reserve(qsizetype(hits.rowids.size()));
    out.places.reserve(qsizetype(hits.rowids.size()));
    for (const std::vector<QVariant>& row : hits.values) {
        const QString id = TextOf(row[1]);
        const bool own = row[1].typeId() == QMetaType::QString && NamingTable(id) == table &&
                         !repeated.contains(id);
        out.names << (own ? TextOf(row[0]) : GetDataName(id));
        out.ids << id;
        out.places << TextOf(row[2]);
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

// The first place of a text where the search finds it, with the text around
// it; empty when it finds none there.
QString FirstPlace(const QString& text, const QString& pattern, platform::db::FoldOptions fold) {
    const std::vector<platform::db::TextSpan> spans =
        platform::db::FindLikeMatches(text, pattern, fold);
    return spans.empty() ? QString() : platform::db::TextAround(text, spans.front());
}

// Where a file item was found in its stored file's text.
QString FileTextPlace(const FileTextHit& hit) {
    return hit.page > 0 ? QStringLiteral("p.%1: ").arg(hit.page) + hit.around : hit.around;
}

// Keeps the hits whose Object_ID the filter keeps.
void KeepHits(platform::db::ScanHits& hits, const std::function<bool(const QString& id)>& keep) {
    platform::db::ScanHits kept;
    for (std::size_t i = 0; i < hits.rowids.size(); ++i) {
        if (!keep(TextOf(hits.values[i][1]))) continue;
        kept.rowids.push_back(hits.rowids[i]);
        kept.values.push_back(std::move(hits.values[i]));
    }
    kept.repeated = std::move(hits.repeated);
    hits = std::move(kept);
}

// The rows of both, in rowid order, each row once: a row in both keeps its
// values in `first`.
platform::db::ScanHits MergeHits(platform::db::ScanHits first, platform::db::ScanHits second) {
    platform::db::ScanHits out;
    std::size_t a = 0, b = 0;
    while (a < first.rowids.size() || b < second.rowids.size()) {
        const bool takeFirst = b == second.rowids.size() ||
                               (a < first.rowids.size() && first.rowids[a] <= second.rowids[b]);
        if (takeFirst) {
            if (b < second.rowids.size() && second.rowids[b] == first.rowids[a]) ++b;
            out.rowids.push_back(first.rowids[a]);
            out.values.push_back(std::move(first.values[a++]));
        } else {
            out.rowids.push_back(second.rowids[b]);
            out.values.push_back(std::move(second.values[b++]));
        }
    }
    out.repeated = std::move(first.repeated);
    out.repeated.insert(out.repeated.end(), second.repeated.begin(), second.repeated.end());
    return out;
}

}  // namespace

struct frmFind::Plan {
    QString file;  // what the workers read; empty: only the program's connection can
    QString text;
    platform::db::FoldOptions fold;
    // The classifications the scope needs: the items of a category, or every
    // classified item when the scope is the unclassified items.
    std::optional<platform::db::ScanTable> classifications;
    bool keyedByScope = false;                    // the kinds' tables read only the scope's items
    std::vector<platform::db::ScanTable> tables;  // of the kinds searched by their fields
    std::vector<QString> letters;                 // the kind letter of each table
    // The stored files' text, and the file table their names are looked up in.
    bool fileTexts = false;
    QString indexPath;
    std::function<std::vector<FileTextHit>(const QString&, const QString&,
                                           platform::db::FoldOptions, const std::atomic<bool>&)>
        findInFileTexts;
    std::optional<platform::db::ScanTable> fileTable;

    // Found.
    std::vector<FileTextHit> fileHits;
    bool gathered = false;  // the scans below are done
    QSet<QString> scopeIds;
    std::vector<std::optional<platform::db::ScanHits>> found;  // per table; nullopt: failed
    std::optional<platform::db::ScanHits> fileTextRows;
    std::uint32_t version = 0;
    bool consistent = true;  // every scan read the same state of the file
};

namespace {

using Scanner = std::function<std::vector<std::optional<platform::db::ScanHits>>(
    std::vector<platform::db::ScanTable>, std::uint32_t& version)>;

// The scans of a plan, through scanner; false when the scope could not be
// read.
bool Gather(frmFind::Plan& plan, const Scanner& scan);

}  // namespace

frmFind::frmFind() : Form(QStringLiteral("frmFind")) {
    SetCaption(QStringLiteral("全文検索画面"));

    lblFind = new QLabel(QStringLiteral("検索文字列 ："), this);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    ui::MoveTwips(lblFind, 120, 150, 1380, 255);

    txtFind = new QLineEdit(this);
    Describe(txtFind, "txtFind", QStringLiteral("検索文字列"));
    ui::MoveTwips(txtFind, kBoxLeft, 100, 3720, 330);
    lblFind->setBuddy(txtFind);

    chkMain = MakeKindBox(this, "chkMain", QStringLiteral("定義データ(&M)"),
                          QStringLiteral("定義データ"), 560);
    chkRefDoc = MakeKindBox(this, "chkRefDoc", QStringLiteral("文献データ(&R)"),
                            QStringLiteral("文献データ"), 900);
    chkRefFile = MakeKindBox(this, "chkRefFile", QStringLiteral("ファイルデータ(&F) "),
                             QStringLiteral("ファイルデータ"), 1240);
    chkFileText = MakeBox(this, "chkFileText", QStringLiteral("ファイルの内容(&T)"),
                          QStringLiteral("ファイルの内容"), 1580, 2280, SearchesFileTexts());
    chkInCategory = MakeBox(this, "chkInCategory", QStringLiteral("選択中のカテゴリ内(&G)"),
                            QStringLiteral("選択中のカテゴリ内"), 2040, 3720, false);
    chkKana =
        MakeBox(this, "chkKana", QStringLiteral("ひらがなとカタカナを区別しない(&K)"),
                QStringLiteral("ひらがなとカタカナを区別しない"), 2380, 3720, SearchIgnoresKana());

    cmdFind = new QPushButton(QStringLiteral("検索(&S)"), this);
    Describe(cmdFind, "cmdFind", QStringLiteral("検索"));
    cmdFind->setDefault(true);
    ui::MoveTwips(cmdFind, 4080, 1180, 1200, 375);

    setTabOrder(txtFind, chkMain);
    setTabOrder(chkMain, chkRefDoc);
    setTabOrder(chkRefDoc, chkRefFile);
    setTabOrder(chkRefFile, chkFileText);
    setTabOrder(chkFileText, chkInCategory);
    setTabOrder(chkInCategory, chkKana);
    setTabOrder(chkKana, cmdFind);
    txtFind->setFocus();

    ConnectClick(cmdFind, "cmdFind_Click", this, &frmFind::cmdFind_Click);
    connect(chkFileText, &QCheckBox::toggled, this, [](bool on) { SetSearchesFileTexts(on); });
    connect(chkKana, &QCheckBox::toggled, this, [](bool on) { SetSearchIgnoresKana(on); });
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

namespace {

// The items of the main window's selected tree node; none when nothing is
// selected there (or there is no main window).
std::optional<NodeItems> SelectedNodeItems() {
    DbFileView* view = RegisteredDbFileView();
    if (!view) return std::nullopt;
    const QString key = view->CategoryTree().SelectedKey();
    if (key.isEmpty()) return std::nullopt;
    return ItemsOfNode(key);
}

}  // namespace

void frmFind::cmdFind_Click() {
    // The program may end while the search waits for its workers, and the
    // window with it.
    const QPointer<frmFind> self(this);
    std::optional<NodeItems> scope;
    // The text inside the stored files asks for the file kind as its box does.
    if (!chkMain->isChecked() && !chkRefDoc->isChecked() && !chkRefFile->isChecked() &&
        !chkFileText->isChecked()) {
        ui::MsgBox(QStringLiteral("検索するデータの種別が選択されていません。"), ui::mb::OKOnly,
                   title::Audit);
    } else if (txtFind->text().isEmpty()) {
        ui::MsgBox(QStringLiteral("検索する文字列が入力されていません。"), ui::mb::OKOnly,
                   title::Audit);
    } else if (chkInCategory->isChecked() && !(scope = SelectedNodeItems())) {
        ui::MsgBox(kNoNodeText, ui::mb::OKOnly, title::Audit);
    } else {
        m_listedHits = false;
        Search(txtFind->text(), scope);
    }
    // A refused search loads no hidden selection window just to name it: a
    // later link would open under this caption.
    if (auto* results =
            qobject_cast<frmDataSelect*>(ui::Forms::Find(QStringLiteral("frmDataSelect")))) {
        results->SetCaption(QStringLiteral("検索結果"));
        // The hits are what the user looks at next: beside this window, not
        // under it, and ready for the keys.
        if (self && std::exchange(m_listedHits, false) && results->isVisible()) {
            ui::PlaceBeside(results, this);
            results->Show();
            results->lsvData->setFocus(Qt::OtherFocusReason);
        }
    }
    if (self && std::exchange(m_closeAfterSearch, false) && !ui::Forms::Ending()) Unload();
}

namespace {

struct Kind {
    bool byFields;    // its box: the names and explanations
    bool byFileText;  // the text inside the stored files (the file kind)
    RecordsetPtr table;
    const QString& title;
    const QString& letter;
};

bool InScope(const std::optional<NodeItems>& scope, const QString& letter) {
    return !scope || (scope->which != NodeItems::Which::None &&
                      (scope->kind.isEmpty() || scope->kind == letter));
}

// A criteria compiled against the recordset's fields; nullopt when it does not
// fit them.
std::optional<platform::db::CompiledCriteria> Compiled(const QString& criteria,
                                                       const RecordsetPtr& table,
                                                       platform::db::FoldOptions fold = {}) {
    std::optional<platform::db::CompiledCriteria> out;
    if (!table || !table->wholeTable()) return out;
    IgnoringFailures(
        [&] { out = platform::db::CompileCriteria(criteria, table->columns(), fold); });
    return out;
}

bool Gather(frmFind::Plan& plan, const Scanner& scan) {
    std::uint32_t scopeVersion = 0;
    plan.scopeIds.clear();
    plan.found.assign(plan.tables.size(), std::nullopt);
    plan.fileTextRows.reset();
    std::vector<QString> inScope;
    if (plan.classifications) {
        std::vector<std::optional<platform::db::ScanHits>> rows =
            scan({*plan.classifications}, scopeVersion);
        if (!rows.front()) return false;
        inScope.reserve(rows.front()->values.size());
        for (const std::vector<QVariant>& row : rows.front()->values)
            inScope.push_back(TextOf(row[0]));
        // Asked of every hit only where the tables were not limited to them.
        if (!plan.keyedByScope || plan.fileTexts)
            plan.scopeIds = QSet<QString>(inScope.begin(), inScope.end());
    }
    std::vector<platform::db::ScanTable> tables;
    std::vector<std::size_t> placeOf;  // the plan's table of each one scanned
    for (std::size_t t = 0; t < plan.tables.size(); ++t) {
        platform::db::ScanTable table = plan.tables[t];
        if (plan.keyedByScope) {
            auto keys = std::make_shared<std::vector<QString>>();
            for (const QString& id : inScope)
                if (id.startsWith(plan.letters[t])) keys->push_back(id);
            // No item of the kind in the scope: nothing to read.
            if (keys->empty()) {
                plan.found[t] = platform::db::ScanHits{};
                continue;
            }
            table.keyColumn = table.columns[1];
            table.keys = std::move(keys);
        }
        placeOf.push_back(t);
        tables.push_back(std::move(table));
    }
    const bool byFileText = plan.fileTable && !plan.fileHits.empty();
    if (byFileText) {
        platform::db::ScanTable table = *plan.fileTable;
        auto names = std::make_shared<std::vector<QString>>();
        for (const FileTextHit& hit : plan.fileHits) names->push_back(hit.name);
        table.keys = std::move(names);
        tables.push_back(std::move(table));
    }
    std::uint32_t version = 0;
    std::vector<std::optional<platform::db::ScanHits>> found;
    if (!tables.empty()) found = scan(std::move(tables), version);
    for (std::size_t i = 0; i < placeOf.size(); ++i) plan.found[placeOf[i]] = std::move(found[i]);
    if (byFileText) plan.fileTextRows = std::move(found.back());
    plan.version = plan.classifications && found.empty() ? scopeVersion : version;
    plan.consistent = !plan.classifications || found.empty() || scopeVersion == version;
    return true;
}

}  // namespace

void frmFind::Search(const QString& text, const std::optional<NodeItems>& scope) {
    using Which = NodeItems::Which;
    const platform::db::FoldOptions fold{chkKana->isChecked()};
    const QString criteria = ContainsCriteria(text);
    const std::array kinds{
        Kind{chkMain->isChecked(), false, grsMain, title::MainData, kind::Main},
        Kind{chkRefDoc->isChecked(), false, grsRefDoc, title::RefDocData, kind::RefDoc},
        Kind{chkRefFile->isChecked(), chkFileText->isChecked(), grsRefFile, title::RefFileData,
             kind::RefFile}};
    const std::shared_ptr<platform::db::Database> database = gdbData;

    Plan plan;
    plan.text = text;
    plan.fold = fold;
    if (scope && (scope->which == Which::Category || scope->which == Which::Unclassified)) {
        const QString classified = scope->which == Which::Category
                                       ? OwnClassificationsCriteria(scope->category) +
                                             QStringLiteral(" OR ") +
                                             BelowClassificationsCriteria(scope->category)
                                       : QStringLiteral("Object_ID Like '*'");
        // Classifications that cannot be read leave the scope unknown: the
        // failure is reported, and nothing is searched.
        platform::db::ScanTable table;
        if (!WithHandler(QStringLiteral("GetFilterResult"), [&] {
                const platform::db::Recordset& category = Required(grsCategory);
                table.table = category.table();
                table.criteria = platform::db::CompileCriteria(classified, category.columns());
                table.columns = {
                    category.columns()[category.FieldIndex(QStringLiteral("Object_ID"))]};
            }))
            return;
        plan.classifications = std::move(table);
        plan.keyedByScope = scope->which == Which::Category;
    }
    const QString kindCriteria =
        scope && scope->which == Which::Undefined
            ? QLatin1Char('(') + criteria + QStringLiteral(") AND ") + UndefinedCriteria()
            : criteria;

    // The kinds searched in one pass over their table: a recordset of the
    // whole table, and criteria that fit its fields. Any other kind takes
    // the filter as it stands, which reports what is wrong in its turn.
    std::array<int, 3> tableOf{-1, -1, -1};
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const Kind& kind = kinds[k];
        if (!kind.byFields || !InScope(scope, kind.letter) || !kind.table) continue;
        const QStringList& fields = kind.table->columns();
        if (fields.size() < 2) continue;
        const auto compiled = Compiled(kindCriteria, kind.table, fold);
        if (!compiled) continue;
        platform::db::ScanTable table;
        table.table = kind.table->table();
        table.criteria = *compiled;
        table.columns = fields.mid(0, 3);  // Name, Object_ID, Explanation
        table.repeatsOf = fields[1];
        // Where each hit was found, on the worker that reads it: the
        // explanation is not kept.
        table.shape = [text, fold](std::vector<QVariant>& row) {
            QString place = FirstPlace(TextOf(row[0]), text, fold);
            if (place.isEmpty() && row.size() > 2) place = FirstPlace(TextOf(row[2]), text, fold);
            row.resize(2);
            row.push_back(place);
        };
        tableOf[k] = int(plan.tables.size());
        plan.tables.push_back(std::move(table));
        plan.letters.push_back(kind.letter);
    }
    const Kind& files = kinds[2];
    if (files.byFileText && InScope(scope, files.letter) && database) {
        plan.fileTexts = true;
        plan.indexPath = TextIndexPathOf(database->path());
        plan.findInFileTexts = findInFileTexts;
        if (const auto all = Compiled(QStringLiteral("Name Like '*'"), files.table);
            all && files.table->columns().size() >= 2) {
            platform::db::ScanTable table;
            table.table = files.table->table();
            table.criteria = *all;
            table.columns = files.table->columns().mid(0, 2);  // Name, Object_ID
            table.repeatsOf = table.columns[1];
            table.keyColumn = table.columns[0];
            plan.fileTable = std::move(table);
        }
    }

    if (database && (!plan.tables.empty() || plan.classifications || plan.fileTexts)) {
        plan.file = platform::db::ParallelScanFile(*database);
        const ScanOutcome outcome = ScanWhileAnswering(plan);
        // Closed, ended, or another file opened meanwhile: these hits
        // belong to nobody now.
        if (outcome == ScanOutcome::Abandoned) return;
        // Written since the state the hits were read from, here or by
        // another instance: they may name rows that are gone, so the pass
        // below on the program's own connection lists what the file holds
        // now.
        if (plan.gathered) {
            bool current = false;
            IgnoringFailures([&] { current = database->FileVersion() == plan.version; });
            plan.gathered = outcome == ScanOutcome::Done && plan.consistent && current;
        }
        if (!plan.gathered) {
            // The same scans on the program's own connection, each table's
            // failure reported in its kind's turn.
            const bool scoped = Gather(plan, [&](std::vector<platform::db::ScanTable> tables,
                                                 std::uint32_t&) {
                std::vector<std::optional<platform::db::ScanHits>> out;
                for (const platform::db::ScanTable& table : tables) {
                    out.emplace_back();
                    WithHandler(QStringLiteral("GetFilterResult"), [&] {
                        out.back() = std::move(
                            platform::db::ScanOnConnection(Required(database), {table}).front());
                    });
                }
                return out;
            });
            if (!scoped) return;
        }
    }

    QHash<QString, const FileTextHit*> fileHitOf;
    for (const FileTextHit& hit : plan.fileHits) fileHitOf.insert(hit.name, &hit);
    const auto inScopeIds = [&](const QString& id) {
        if (!scope) return true;
        if (scope->which == Which::Category) return plan.scopeIds.contains(id);
        if (scope->which == Which::Unclassified) return !plan.scopeIds.contains(id);
        return true;
    };
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const Kind& kind = kinds[k];
        if (!kind.byFields && !kind.byFileText) continue;
        SearchHits hits{{}, {}, {}, text, fold};
        int listed = platform::db::err::NoCurrentRecord;
        const bool inScope = InScope(scope, kind.letter);
        platform::db::ScanHits found;
        if (kind.byFields && inScope) {
            if (const int t = tableOf[k]; t >= 0) {
                // The table's own failure is reported already.
                if (!plan.found[std::size_t(t)]) continue;
                found = std::move(*plan.found[std::size_t(t)]);
                if (scope && scope->which == Which::Unclassified) KeepHits(found, inScopeIds);
            } else {
                const RecordsetPtr filtered = GetFilterResult(kind.table, kindCriteria);
                // GetFilterResult has reported its failure; listing nothing
                // would only report it again under another name.
                if (!filtered) continue;
                listed = CreateDataList(filtered, false, true);
            }
        }
        if (kind.byFileText && inScope && plan.fileTextRows) {
            platform::db::ScanHits inFiles = std::move(*plan.fileTextRows);
            KeepHits(inFiles, inScopeIds);
            for (std::vector<QVariant>& row : inFiles.values) {
                const FileTextHit* hit = fileHitOf.value(TextOf(row[0]));
                row.push_back(hit ? FileTextPlace(*hit) : QString());
            }
            found = MergeHits(std::move(found), std::move(inFiles));
        }
        if (listed != 0 || !found.rowids.empty()) {
            NameHits(found, kind.table, hits);
            // The kind found nothing only when neither its fields nor the
            // stored files' text did.
            const int more = ListSearchHits(hits);
            if (!hits.ids.isEmpty()) m_listedHits = true;
            if (listed != 0) listed = more;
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

frmFind::ScanOutcome frmFind::ScanWhileAnswering(Plan& plan) {
    const std::shared_ptr<platform::db::Database> database = gdbData;
    const QPointer<frmFind> self(this);

    m_searching = true;
    m_stopSearch = false;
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
        double progress = 0;
        {
            const std::lock_guard lock(m_scanLock);
            if (m_scan) progress = m_scan->Progress();
        }
        shown = kSearchingText.arg(int(progress * 100));
        status->setText(shown);
    });
    tick.start();
    bool failed = false;
    {
        // The search is the command that runs: the windows paint, this one
        // answers so that Esc or a close stops it, and nothing else starts
        // before it has ended.
        const ui::CommandWait answering(this);
        // A failure of the workers leaves the scans to the program's own
        // connection.
        failed = true;
        IgnoringFailures([&] {
            platform::RunAndWait({[this, &plan] {
                if (plan.fileTexts)
                    plan.fileHits =
                        plan.findInFileTexts(plan.indexPath, plan.text, plan.fold, m_stopSearch);
                if (plan.file.isEmpty() || m_stopSearch.load()) return;
                plan.gathered =
                    Gather(plan, [this, &plan](std::vector<platform::db::ScanTable> tables,
                                               std::uint32_t& version) {
                        std::vector<std::optional<platform::db::ScanHits>> out;
                        for (platform::db::ScanHits& hits :
                             ScanOnWorker(plan.file, std::move(tables), version))
                            out.emplace_back(std::move(hits));
                        return out;
                    });
            }});
            failed = false;
        });
    }
    tick.stop();

    if (!self) return ScanOutcome::Abandoned;
    // Unless something else has written the panel since.
    if (status && !shown.isEmpty() && status->text() == shown) status->setText(before);
    m_searching = false;
    if (!ui::Forms::Ending()) cmdFind->setEnabled(true);
    // Stopped, ended, or another file open: these hits belong to nobody now.
    if (m_stopSearch.load() || ui::Forms::Ending() || gdbData != database)
        return ScanOutcome::Abandoned;
    return failed ? ScanOutcome::Failed : ScanOutcome::Done;
}

std::vector<platform::db::ScanHits> frmFind::ScanOnWorker(
    const QString& file, std::vector<platform::db::ScanTable> tables, std::uint32_t& version) {
    platform::db::ParallelScan scan(file, std::move(tables), {});
    {
        const std::lock_guard lock(m_scanLock);
        // Closed before this scan began.
        if (m_stopSearch.load()) scan.Cancel();
        m_scan = &scan;
    }
    const auto forget = qScopeGuard([this] {
        const std::lock_guard lock(m_scanLock);
        m_scan = nullptr;
    });
    scan.Start();
    scan.Wait();
    version = scan.FileVersion();
    return scan.Results();
}

void frmFind::Form_Unload(int& cancel) {
    if (!m_searching) return;
    // The search stops first; the window goes once it has returned.
    m_stopSearch = true;
    {
        const std::lock_guard lock(m_scanLock);
        if (m_scan) m_scan->Cancel();
    }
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
