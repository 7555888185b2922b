/*
 * Runs the real create, open and convert paths of knowledge base files against files in a test
 * folder, then checks what the user would see and what is left on disk. The tests queue answers
 * with `responder` before starting a command, then read back the boxes it recorded. Most of the
 * state under test is global: `gdbData`, the `grs...` recordsets, `gintDbState` and the main
 * form's tree, list and status text. A failed open or creation is judged twice, by its report and
 * by what stayed open. Where a file must not be written, its bytes are read before the action and
 * compared afterwards.
 */
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <functional>

#include "app/globals.h"
#include "app/reporterror.h"
#include "db/dbfile.h"
#include "db/lookups.h"
#include "db/tree.h"
#include "kbfiles.h"
#include "platform/db/database.h"
#include "platform/db/dberrors.h"
#include "platform/db/faults.h"
#include "platform/db/recordset.h"
#include "platform/failure.h"
#include "records/frmMainData.h"
#include "records/recordforms.h"
#include "support/fixtures.h"

namespace ui = platform::ui;
using namespace kbtest;

namespace {

// Compared whole against the single box a successful creation shows, so any change of wording in
// the program has to be made here too.
const QString kCreated = QStringLiteral("LORIVEX 用のデータベースを作成しました。");
// Expected when a file without Category_ID is opened, whether or not it already has Category.
const QString kConvert =
    QStringLiteral("カテゴリ情報テーブルが存在しませんでした。\r\nカテゴリテーブルを作成します。");

// The status text shown after a successful open. `name` is the file name without its folder, and
// the closing stop is the half-width form followed by a space, so retyping it with a full-width
// stop breaks the comparisons.
QString DoneText(const QString& name) {
    return QStringLiteral("データベース (") + name + QStringLiteral(")が展開されています｡ ");
}

// True only when all eight entries are enabled. A false result does not tell which one is off, so
// this suits checks that everything is available and not checks that everything is locked.
bool MenusEnabled(frmMainMenu* m) {
    return m->mnuData->menuAction()->isEnabled() && m->mnuCategory->menuAction()->isEnabled() &&
           m->mnuFind->menuAction()->isEnabled() && m->mnuTool->menuAction()->isEnabled() &&
           m->mnuInfo->menuAction()->isEnabled() && m->mnuInfoEntry->isEnabled() &&
           m->mnuInfoLink->isEnabled() && m->mnuInfoCategory->isEnabled();
}

class DbFileTest : public KbTest {
protected:
    // A new category under the node, as the user makes one; the command ends
    // with the failure report that ends with `explanation`. The boxes shown.
    std::vector<ui::BoxRecord> RefusedNewCategory(const QString& node, const QString& explanation) {
        // Drops the boxes of earlier steps, so that the returned list holds those of this command
        // alone.
        responder.clearRecords();
        form->tvwCategory->Select(node);
        // All three answers are queued before `trigger()`, because the command runs inside that
        // call and its boxes need their answers there and then. The name typed for the category
        // goes between the two OK answers.
        responder.answerMsgBox(ui::mb::OK);
        responder.answerInputBox(QStringLiteral("新分類"));
        responder.answerMsgBox(ui::mb::OK);
        form->mnuCategoryEntry->trigger();
        const auto boxes = responder.msgBoxes();
        // An ASSERT macro returns without a value and would not compile in a function that returns
        // a vector. The check is therefore a plain expectation, and the `if` below keeps `back()`
        // away from an empty list.
        EXPECT_FALSE(boxes.empty());
        if (!boxes.empty()) {
            ExpectFailureReport(boxes.back(), QStringLiteral("mnuCategoryEntry_Click"));
            EXPECT_TRUE(boxes.back().text.endsWith(explanation)) << boxes.back().text.toStdString();
        }
        return boxes;
    }
};

TEST_F(DbFileTest, NewFileHasExactlyTheSevenEmptyTablesAndIsOpen) {
    const QString kb = path(QStringLiteral("kb.mdb"));
    responder.answerMsgBox(ui::mb::OK);
    CreateDbFile(kb);

    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kCreated);
    EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX"));
    EXPECT_EQ(boxes[0].buttons, ui::mb::OKOnly);

    // The order of the entries matters: the names gathered from this list are compared with
    // `Tables(kb)` as an ordered list, and the column lists are compared in order as well.
    const std::vector<std::pair<QString, QStringList>> schema = {
        {"Main", {"Name", "Object_ID", "Explanation"}},
        {"RefDoc", {"Name", "Object_ID", "Explanation"}},
        {"RefFile", {"Name", "Object_ID", "Explanation"}},
        {"OpenApp", {"AppName", "Path"}},
        {"Link", {"Link_Object_ID", "Object_ID"}},
        {"Category_ID", {"Category_ID", "Name"}},
        {"Category", {"Category_ID", "Object_ID"}},
    };
    QStringList names;
    for (const auto& [table, columns] : schema) {
        names << table;
        EXPECT_EQ(Columns(kb, table), columns) << table.toStdString();
        EXPECT_EQ(Query(kb, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)),
                  QStringList{"0"});
    }
    EXPECT_EQ(Tables(kb), names);
    EXPECT_EQ(Indexes(kb), (QStringList{"Category_Object_ID", "Link_Link_Object_ID"}));
    // The folder must hold the finished file alone, so this fails on a leftover journal as well as
    // on the file used while building.
    EXPECT_EQ(FolderEntries(), QStringList{"kb.mdb"}) << "the temporary file stayed";
    // The program's mark, "LRVX", and format 1.
    EXPECT_EQ(Query(kb, QStringLiteral("PRAGMA application_id")), QStringList{"1280464472"});
    EXPECT_EQ(Query(kb, QStringLiteral("PRAGMA user_version")), QStringList{"1"});

    EXPECT_EQ(Status(), DoneText("kb.mdb"));
    EXPECT_EQ(gintDbState, 2);
    EXPECT_TRUE(MenusEnabled(form));
    ASSERT_TRUE(gdbData);
    EXPECT_EQ(gdbData->path(), kb);
    // A knowledge base without categories still shows nine nodes. The user's own categories come
    // after them, which is why a later test finds its single category at index 10.
    EXPECT_EQ(form->tvwCategory->Count(), 9);
    // The name has to match in full and in case. SQLite itself treats table names without regard
    // to case, so a check that merely left the comparison to the engine could accept
    // "category_id".
    EXPECT_TRUE(TableExistCheck(*gdbData, QStringLiteral("Category_ID")));
    EXPECT_FALSE(TableExistCheck(*gdbData, QStringLiteral("category_id")));
    EXPECT_FALSE(TableExistCheck(*gdbData, QStringLiteral("Category_")));
}

// The file is built under another name first; that name must fit wherever
// the chosen one does.
TEST_F(DbFileTest, LongFileNameIsCreated) {
    // 247 bytes: room left for the engine's journal beside it.
    const QString name = QString(81, QChar(u'知')) + QStringLiteral(".mdb");
    // The character takes three bytes in UTF-8, so 81 × 3 + 4 for ".mdb" gives 247. SQLite's
    // "-journal" suffix adds 8 and reaches 255, the usual limit for a file name on Linux. A longer
    // temporary name would fail here although the chosen name fits.
    ASSERT_EQ(QFile::encodeName(name).size(), 247);
    const QString kb = path(name);
    responder.answerMsgBox(ui::mb::OK);
    CreateDbFile(kb);

    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kCreated);
    EXPECT_EQ(FolderEntries(), QStringList{name});
    EXPECT_EQ(Tables(kb).size(), 7);
    EXPECT_EQ(Status(), DoneText(name));
}

TEST_F(DbFileTest, EngineRefusesASecondRowUnderAUniqueConstraint) {
    OpenKnowledgeBase(path(QStringLiteral("kb.mdb")));
    // Built after the knowledge base is opened, because the global recordsets are copied into the
    // list at this point.
    const std::vector<std::pair<RecordsetPtr, QStringList>> cases = {
        {grsCategory, {"A", "M-000113-001"}},
        {grsLink, {"M-000113-001", "R-000113-001"}},
        {grsMain, {"term", "M-000113-001", "text"}},
        {grsCategory_ID, {"A", "Alpha"}},
    };
    for (const auto& [rs, row] : cases) {
        SCOPED_TRACE(rs->table().toStdString());
        // The first round stores the row and must succeed. The second enters the very same values
        // and must end in a Duplicate failure; reaching the line after `Update()` counts as an
        // error.
        for (int attempt = 0; attempt < 2; ++attempt) {
            rs->AddNew();
            for (qsizetype i = 0; i < row.size(); ++i) rs->SetValue(int(i), row[i]);
            if (attempt == 0) {
                rs->Update();
                continue;
            }
            try {
                rs->Update();
                ADD_FAILURE() << "the duplicate was stored";
            } catch (const platform::Failure& f) {
                EXPECT_EQ(f.number(), platform::db::err::Duplicate);
            }
        }
        // Still one record: the refused row neither reached the table nor lingers in the
        // recordset's count.
        EXPECT_EQ(rs->RecordCount(), 1);
    }
}

// Creation fails: nothing new appears in the folder, an existing file is not
// touched, and the knowledge base open before stays open.
TEST_F(DbFileTest, FailedCreationReportsAndLeavesNoFile) {
    if (testsupport::RanAsUnprivilegedChild()) return;  // so the locked folder is refused too
    const QString first = path(QStringLiteral("first.mdb"));
    OpenKnowledgeBase(first);
    testsupport::WriteAll(path(QStringLiteral("plain")), "a file, not a folder");
    testsupport::WriteAll(path(QStringLiteral("taken.mdb")), "kept as it is");

    // `during` runs just before the creation, after the folder has been listed, so a handicap such
    // as the file size limit does not disturb the preparation of the case.
    struct Case {
        const char* name;
        QString target;
        std::function<void()> during;
    };
    std::vector<Case> cases = {
        {"folder is a file", path(QStringLiteral("plain/kb.mdb")), [] {}},
        {"folder does not exist", path(QStringLiteral("missing/kb.mdb")), [] {}},
        // Not even root may make a file there.
        {"folder nobody may write", QStringLiteral("/proc/lorivex-kb.mdb"), [] {}},
        {"file exists", path(QStringLiteral("taken.mdb")), [] {}},
        // A full disk half-way: the file may grow to four pages only.
        {"disk full", path(QStringLiteral("full.mdb")),
         [] {
             // By default this signal ends the process when a write goes past the size limit.
             // Ignored, it lets the write fail with an error that the program can report.
             std::signal(SIGXFSZ, SIG_IGN);
             // 16384 bytes are four pages of 4096. Only the soft limit is lowered; the hard limit
             // stays unlimited, so the same process may raise it again afterwards.
             rlimit limit{16384, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &limit);
         }},
    };
    // Root is not held back by permission bits, so the case would create its file and fail the
    // test. The folder keeps read and execute rights: it can be entered and listed, but no file
    // can be made in it.
    if (::geteuid() != 0) {
        const QString locked = path(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkpath(locked));
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        cases.push_back(
            {"folder without write permission", locked + QStringLiteral("/kb.mdb"), [] {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = FolderEntries();
        // True for "taken.mdb" alone. Comparing with this value afterwards covers both rules at
        // once: a new file must not appear and an existing one must not vanish.
        const bool existed = QFileInfo::exists(c.target);
        responder.clearRecords();
        responder.answerMsgBox(ui::mb::OK);
        c.during();
        CreateDbFile(c.target);
        // The limit holds for the whole process, so it is lifted before anything else writes a
        // file. Doing so after a case that never lowered it changes nothing.
        rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &unlimited);

        const auto boxes = responder.msgBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        // The report carries the name OpenDbFile even though the command was `CreateDbFile`.
        ExpectFailureReport(boxes[0], QStringLiteral("OpenDbFile"));
        EXPECT_EQ(FolderEntries(), before);
        EXPECT_EQ(QFileInfo::exists(c.target), existed);
        if (c.target.contains(u'/')) {
            const QString folder = QFileInfo(c.target).path();
            // Targets outside the test folder get a search of their own for unfinished files.
            // "plain" is a file and "missing" does not exist, so `isDir()` skips them. The names
            // begin with a dot, and without `QDir::Hidden` the listing would leave them out and
            // pass for the wrong reason.
            if (folder != dir() && QFileInfo(folder).isDir()) {
                EXPECT_TRUE(QDir(folder)
                                .entryList(QStringList{QStringLiteral(".lorivex-*")},
                                           QDir::Files | QDir::Hidden)
                                .isEmpty());
            }
        }
        // The knowledge base opened at the start must survive every failed round, since each round
        // relies on it being there.
        EXPECT_EQ(gdbData->path(), first);
    }
    EXPECT_EQ(testsupport::ReadAll(path(QStringLiteral("taken.mdb"))), "kept as it is");
}

// A file that cannot be opened: the report, the status naming the knowledge
// base that stayed open, the file byte for byte as it was, and the previous
// knowledge base still open with its tree and items.
TEST_F(DbFileTest, FileThatCannotBeOpenedLeavesThePreviousKbOpen) {
    const QString good = path(QStringLiteral("good.mdb"));
    OpenKnowledgeBase(
        good, {{"Main", {{"term", "M-000113-001", "text"}}}, {"Category_ID", {{"A", "Alpha"}}}});

    // Gives the full set of tables less one, for files that lack exactly one table. Category_ID is
    // not tried this way below: its absence starts a conversion instead of a refusal.
    auto without = [](int missing) {
        std::vector<int> tables;
        for (int t : kAllTables)
            if (t != missing) tables.push_back(t);
        return tables;
    };
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    // The lambdas refer to `without` by reference, so it has to outlive this list.
    const std::vector<Case> cases = {
        {"text file", [](const QString& p) { testsupport::WriteAll(p, "not a database\r\n"); }},
        {"empty file", [](const QString& p) { testsupport::WriteAll(p, ""); }},
        {"other program's schema",
         [](const QString& p) {
             Exec(p,
                  "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                  "INSERT INTO notes (body) VALUES ('hello');");
         }},
        {"no Main", [&](const QString& p) { MakeKb(p, without(Main)); }},
        {"no OpenApp", [&](const QString& p) { MakeKb(p, without(OpenApp)); }},
        {"no RefFile", [&](const QString& p) { MakeKb(p, without(RefFile)); }},
        {"no RefDoc", [&](const QString& p) { MakeKb(p, without(RefDoc)); }},
        {"no Link", [&](const QString& p) { MakeKb(p, without(Link)); }},
        {"Category_ID without Category", [&](const QString& p) { MakeKb(p, without(Category)); }},
        {"cut short",
         [&](const QString& p) {
             MakeKb(p);
             // The 20,000 characters take about 60,000 bytes in UTF-8 and spread over many pages.
             // Halving the file then cuts off pages that the database still counts on, while the
             // start of the file stays readable.
             Insert(p, "RefDoc", {{"doc", "R-000113-001", QString(20000, QChar(u'長'))}});
             QFile::resize(p, QFileInfo(p).size() / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bad = path(QStringLiteral("bad.mdb"));
        // All cases share one file name. Without the removal, a case that creates tables would
        // meet the previous case's content.
        QFile::remove(bad);
        c.make(bad);
        // Read after the file is made and before the open, so that even a changed header byte
        // would show in the comparison below.
        const QByteArray bytes = testsupport::ReadAll(bad);
        responder.clearRecords();
        responder.answerMsgBox(ui::mb::OK);
        // Puts a row into the list so that the check for an empty list after the failed open
        // proves something.
        form->lsvData->AddRow(QStringLiteral("term"), {QStringLiteral("定義"), "M-000113-001"});

        EXPECT_FALSE(OpenDbFile(bad));
        // The list is emptied before the file is even opened.
        EXPECT_EQ(form->lsvData->Count(), 0);
        // The state is the same as after a successful open, because the good file is still in use.
        EXPECT_EQ(gintDbState, 2);
        const auto boxes = responder.msgBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        ExpectFailureReport(boxes[0], QStringLiteral("OpenDbFile"));
        EXPECT_EQ(Status(), DoneText("good.mdb"));
        EXPECT_EQ(testsupport::ReadAll(bad), bytes);

        EXPECT_EQ(gdbData->path(), good);
        // The next checks go through a recordset, a lookup and the tree, because keeping the
        // database object alone would not prove that the parts built on it still work.
        EXPECT_EQ(grsCategory_ID->RecordCount(), 1);
        EXPECT_EQ(GetDataName(QStringLiteral("M-000113-001")), QStringLiteral("term"));
        EXPECT_EQ(form->tvwCategory->Text(QStringLiteral("A")), QStringLiteral("Alpha"));
        EXPECT_TRUE(MenusEnabled(form));
    }
}

// A first open that fails leaves no knowledge base open, and the status says
// so; a damaged file is named as such.
TEST_F(DbFileTest, AFailedFirstOpenSaysNoKnowledgeBaseIsOpen) {
    const QString cut = path(QStringLiteral("truncated.mdb"));
    MakeKb(cut);
    Insert(cut, "RefDoc", {{"doc", "R-000113-001", QString(20000, QChar(u'長'))}});
    QFile::resize(cut, QFileInfo(cut).size() / 2);
    responder.answerMsgBox(ui::mb::OK);

    EXPECT_FALSE(OpenDbFile(cut));
    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The first check ties the box to the Damaged error number; the next one spells out the
    // explanation, so a change in the shared wording is noticed too.
    EXPECT_EQ(boxes[0].text, ReportErrorText(platform::db::err::Damaged, "OpenDbFile"));
    EXPECT_TRUE(boxes[0].text.endsWith(
        QStringLiteral("EXPLANATION : データベースファイルが壊れています。このファイルには書き込み"
                       "できません。バックアップから復元してください。")));
    EXPECT_EQ(Status(), QStringLiteral("展開されているデータベースはありません。"));
    // There was no earlier knowledge base to fall back on, so the global stays empty and the data
    // menu stays locked.
    EXPECT_FALSE(gdbData);
    EXPECT_FALSE(form->mnuData->menuAction()->isEnabled());
}

// A file whose triggers would run on the user's actions opens read-only
// with a word of why; a registration and a new category are refused with a
// report and store nothing, and nothing ever says they were stored.
TEST_F(DbFileTest, AFileWithTriggersOpensReadOnlyAndNothingIsReportedAsStored) {
    const QString kb = path(QStringLiteral("triggers.mdb"));
    MakeKb(kb);
    Insert(kb, "Main", {{"term", "M-000113-001", "text"}});
    Insert(kb, "Category_ID", {{"A", "Alpha"}});
    Insert(kb, "Category", {{"A", "M-000113-001"}});
    // Both triggers would do harm without raising an error. `RAISE(IGNORE)` drops a new Main row
    // silently, so the program would take it as stored; the other one empties Link and Category as
    // soon as a category is added.
    Exec(kb,
         "CREATE TRIGGER drop_new BEFORE INSERT ON Main BEGIN SELECT RAISE(IGNORE); END;"
         "CREATE TRIGGER wipe AFTER INSERT ON Category_ID BEGIN DELETE FROM Link; "
         "DELETE FROM Category; END");
    // Taken once the triggers are in place, so the final comparison covers everything the program
    // does with the file.
    const QByteArray bytes = testsupport::ReadAll(kb);

    responder.answerMsgBox(ui::mb::OK);
    ASSERT_TRUE(OpenDbFile(kb));
    auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text,
        QStringLiteral("このデータベースには、他のプログラムが組み込んだ処理（トリガーなど）が"
                       "含まれています。\r\n保存されているデータを守るため、読み取り専用で"
                       "展開しました。データの登録・更新・削除はできません。"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX システム監査部"));
    EXPECT_EQ(boxes[0].buttons, ui::mb::OKOnly);
    EXPECT_EQ(Status(), DoneText("triggers.mdb"));
    EXPECT_EQ(form->tvwCategory->Text(QStringLiteral("A")), QStringLiteral("Alpha"));

    const QString refused = QStringLiteral(
        "EXPLANATION : このデータベースには他のプログラムの処理（トリガーなど）が含まれているため、"
        "読み取り専用で展開されています。書き込みはできません。");
    // Clears the notice shown on opening, since the registration below must produce exactly one
    // box, its own report.
    responder.clearRecords();
    form->tvwCategory->Select(QStringLiteral("A"));
    CreateRegisterForm(QStringLiteral("M"));
    frmMainData* w = SharedMainDataForm();
    ASSERT_NE(w, nullptr);
    w->txtFields[0].SetText(QStringLiteral("新しい用語"));
    w->txtFields[2].SetText(QStringLiteral("その定義"));
    responder.answerMsgBox(ui::mb::OK);
    w->mnuDataEntry->trigger();
    boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    ExpectFailureReport(boxes[0], QStringLiteral("mnuDataEntry_Click"));
    EXPECT_TRUE(boxes[0].text.endsWith(refused)) << boxes[0].text.toStdString();
    EXPECT_TRUE(w->mnuDataEntry->isEnabled()) << "the window went on as if it was stored";

    boxes = RefusedNewCategory(QStringLiteral("A"), refused);
    // The failure report is only the last box. Every box is searched because a message of success
    // could have come before it.
    for (const auto& box : boxes)
        EXPECT_FALSE(box.text.contains(QStringLiteral("登録しました"))) << box.text.toStdString();

    EXPECT_EQ(testsupport::ReadAll(kb), bytes);
    // Had the new category been stored, the trigger would have emptied this table; the one row
    // shows that it never ran.
    EXPECT_EQ(Query(kb, "SELECT count(*) FROM Category"), QStringList{"1"});
}

// A damaged page in the middle of a table shows only when it is read: the
// list then says plainly that the file is damaged, the next registration is
// refused for that reason, and nothing is written into the file.
TEST_F(DbFileTest, ADamagedPageSaysTheFileIsDamagedAndNothingIsWrittenIntoIt) {
    const QString kb = path(QStringLiteral("damaged.mdb"));
    MakeKb(kb);
    std::vector<QStringList> rows;
    // Each row holds 305 three-byte characters and a 12-byte number, about 930 bytes, so some four
    // rows fit on a page and 300 rows need around 75 leaf pages. The number is padded to three
    // digits: 1 gives "M-000113-001".
    for (int i = 1; i <= 300; ++i)
        rows.push_back({QString(50, QChar(u'名')),
                        QStringLiteral("M-000113-%1").arg(i, 3, 10, QChar(u'0')),
                        QString(255, QChar(u'説'))});
    Insert(kb, "Main", rows);
    // SQLite's `dbstat` table tells which pages belong to Main. Taking only its leaf pages makes
    // sure the damage falls on stored rows and leaves the schema intact.
    const QStringList leaves = Query(kb,
                                     "SELECT pageno FROM dbstat WHERE name = 'Main' AND "
                                     "pagetype = 'leaf' ORDER BY pageno");
    ASSERT_GE(leaves.size(), 10);
    {
        QFile f(kb);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages are numbered from 1, so page 40, for example, begins at 39 × 4096 = 159744. The
        // middle leaf is chosen so that the damage lies well inside the table.
        ASSERT_TRUE(f.seek((leaves[leaves.size() / 2].toLongLong() - 1) * 4096));
        // A table or index page in SQLite starts with a type byte of 2, 5, 10 or 13. With 0x5a in
        // that place the engine reports damage instead of returning wrong rows.
        ASSERT_EQ(f.write(QByteArray(4096, char(0x5a))), 4096);
    }
    const QByteArray bytes = testsupport::ReadAll(kb);
    const QString damaged = QStringLiteral(
        "EXPLANATION : データベースファイルが壊れています。このファイルには書き込みできません。"
        "バックアップから復元してください。");

    // The open must succeed without any box, since nothing has read the damaged page yet. Filling
    // the list below is the first step to meet it.
    ASSERT_TRUE(OpenDbFile(kb));
    EXPECT_TRUE(responder.msgBoxes().empty());
    responder.answerMsgBox(ui::mb::OK);
    form->tvwCategory->Select(QStringLiteral("M_DIV"));
    form->SetDataList();
    auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX 障害対策部"));
    EXPECT_TRUE(boxes[0].text.endsWith(damaged)) << boxes[0].text.toStdString();

    // The new item's number is looked for among the stored ones.
    responder.clearRecords();
    responder.answerMsgBox(ui::mb::OK);
    CreateRegisterForm(QStringLiteral("M"));
    boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    ExpectFailureReport(boxes[0], QStringLiteral("ExistCheck"));
    EXPECT_TRUE(boxes[0].text.endsWith(damaged)) << boxes[0].text.toStdString();

    // A write that reads none of the damaged pages is refused all the same.
    RefusedNewCategory(QStringLiteral("CATEGORY"), damaged);
    EXPECT_EQ(testsupport::ReadAll(kb), bytes);
}

// A file in the write-ahead log: turned back into the rollback journal when
// nobody else has it open, so that nothing stays beside it; opened read-only,
// with a word of why, while another program holds it.
TEST_F(DbFileTest, AFileInTheWriteAheadLogLeavesNothingBesideItOrOpensReadOnly) {
    const QString kb = path(QStringLiteral("wal.mdb"));
    MakeKb(kb);
    // Write-ahead logging is recorded in the file itself, so it is still in force when the program
    // opens the file later.
    Exec(kb, "PRAGMA journal_mode=WAL");
    ASSERT_TRUE(OpenDbFile(kb));
    EXPECT_TRUE(responder.msgBoxes().empty());
    // Zero means that writes are allowed. The folder listing then shows that no "-wal" or "-shm"
    // file is left, and "delete" is SQLite's name for the ordinary rollback journal.
    EXPECT_EQ(gdbData->WriteRefusal(), 0);
    EXPECT_EQ(FolderEntries(), QStringList{"wal.mdb"});
    EXPECT_EQ(Query(kb, "PRAGMA journal_mode"), QStringList{"delete"});

    Exec(kb, "PRAGMA journal_mode=WAL");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(kb).constData(), &other), SQLITE_OK);
    // `sqlite3_open` alone does not touch the file yet. The query makes this connection read it
    // and join the log, and from then on it keeps the journal mode from being changed until it is
    // closed.
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM Main", nullptr, nullptr, nullptr),
              SQLITE_OK);
    responder.answerMsgBox(ui::mb::OK);
    ASSERT_TRUE(OpenDbFile(kb));
    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("このデータベースは他のプログラムが使用中のため、読み取り専用で展開"
                             "しました。\r\nデータを登録するには、そのプログラムを終了してから、"
                             "データベースを展開し直してください。"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX システム監査部"));
    EXPECT_EQ(Status(), DoneText("wal.mdb"));
    EXPECT_EQ(gdbData->WriteRefusal(), platform::db::err::SharedJournal);
    // Closed only after the last check, because the read-only state under test depends on this
    // connection being there.
    sqlite3_close(other);
}

TEST_F(DbFileTest, OlderFileIsConvertedOnceAndKeepsItsData) {
    const QString old = path(QStringLiteral("old.mdb"));
    // The older layout lacks the category tables; the rows added below let the test see that the
    // conversion leaves existing data alone.
    MakeKb(old, kOlderTables);
    Insert(old, "Main", {{"term", "M-000113-001", "text"}});
    Insert(old, "Link", {{"M-000113-001", "R-000113-001"}});

    responder.answerMsgBox(ui::mb::OK);
    ASSERT_TRUE(OpenDbFile(old));
    auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConvert);
    EXPECT_EQ(boxes[0].title, QStringLiteral("データベースコンバート処理"));
    EXPECT_EQ(boxes[0].buttons, ui::mb::OKOnly);
    EXPECT_EQ(Status(), DoneText("old.mdb"));
    EXPECT_EQ(form->tvwCategory->Count(), 9);

    EXPECT_EQ(Tables(old), (QStringList{"Main", "RefDoc", "RefFile", "OpenApp", "Link",
                                        "Category_ID", "Category"}));
    EXPECT_EQ(Columns(old, "Category"), (QStringList{"Category_ID", "Object_ID"}));
    // The conversion adds the category tables and nothing else.
    EXPECT_EQ(Indexes(old), QStringList{"Category_Object_ID"});
    EXPECT_EQ(Query(old, "SELECT Object_ID FROM Main"), QStringList{"M-000113-001"});
    EXPECT_EQ(Query(old, "SELECT Object_ID FROM Link"), QStringList{"R-000113-001"});

    // No answer is queued for the second open: the category tables are now there, so no box may
    // appear.
    responder.clearRecords();
    ASSERT_TRUE(OpenDbFile(old));
    EXPECT_TRUE(responder.msgBoxes().empty());
}

// No handler of its own: every failure goes to the caller, and a table made
// by the first statement stays.
TEST_F(DbFileTest, CategoryTableOnTheOpenDatabase) {
    // Turns the outcome into a number, the failure's own or 0 when nothing was thrown, so that a
    // call can be checked in one line.
    auto failureOf = [] {
        try {
            CreateCategoryTable();
        } catch (const platform::Failure& f) {
            return f.number();
        }
        return 0L;
    };
    EXPECT_EQ(failureOf(), platform::errnum::ObjectNotSet);

    const QString old = path(QStringLiteral("old.mdb"));
    MakeKb(old, kOlderTables);
    // Sets the global directly, because `OpenDbFile` would convert the file itself and leave
    // nothing for the call under test.
    gdbData = platform::db::Database::Open(old);
    EXPECT_TRUE(CreateCategoryTable());
    EXPECT_TRUE(TableExistCheck(*gdbData, QStringLiteral("Category_ID")));
    EXPECT_TRUE(TableExistCheck(*gdbData, QStringLiteral("Category")));
    gdbData.reset();

    // Here Category already exists and only Category_ID is missing. The call must still return
    // true and not stumble over the table that is there.
    const QString half = path(QStringLiteral("half.mdb"));
    std::vector<int> tables = kOlderTables;
    tables.push_back(Category);
    MakeKb(half, tables);
    gdbData = platform::db::Database::Open(half);
    EXPECT_TRUE(CreateCategoryTable());
    gdbData.reset();
    EXPECT_TRUE(Tables(half).contains(QStringLiteral("Category_ID")));
    // Counts records of every kind, not just message boxes: telling the user is left to the
    // caller.
    EXPECT_TRUE(responder.records().empty());
}

// Category but no Category_ID: the conversion makes Category_ID and keeps
// Category with its rows; the next open needs no conversion.
TEST_F(DbFileTest, AFileWithCategoryAloneConvertsAndKeepsItsClassifications) {
    const QString half = path(QStringLiteral("half.mdb"));
    std::vector<int> tables = kOlderTables;
    tables.push_back(Category);
    MakeKb(half, tables);
    {
        // The block ends the life of both the recordset and the database, so this connection is
        // gone before the program opens the same file.
        auto database = platform::db::Database::Open(half);
        auto rs = database->OpenRecordset(QStringLiteral("Category"));
        rs->AddNew();
        rs->SetValue(0, QStringLiteral("A"));
        rs->SetValue(1, QStringLiteral("M-240101-001"));
        rs->Update();
    }

    responder.answerMsgBox(ui::mb::OK);
    EXPECT_TRUE(OpenDbFile(half));
    auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConvert);
    EXPECT_TRUE(Tables(half).contains("Category_ID"));
    // The one row stored before the conversion is still there, so Category was kept and not made
    // anew.
    EXPECT_EQ(grsCategory->RecordCount(), 1);

    responder.clearRecords();
    EXPECT_TRUE(OpenDbFile(half));
    EXPECT_TRUE(responder.msgBoxes().empty());
    EXPECT_EQ(Status(), DoneText("half.mdb"));
}

// A conversion that fails half-way leaves the file as it was, so the next
// open converts it again.
TEST_F(DbFileTest, AFailedConversionLeavesTheFileAsItWas) {
    const QString old = path(QStringLiteral("old.mdb"));
    MakeKb(old, kOlderTables);
    // `nth` picks the write that fails. At 3, for example, the first table has already been
    // created when the second one fails, so only undoing the whole transaction can make both
    // absent afterwards.
    for (int nth = 1; nth <= 4; ++nth) {  // BEGIN, two tables, the index (COMMIT below)
        SCOPED_TRACE(nth);
        responder.clearRecords();
        // Two boxes come up in each round, the conversion notice and then the failure report, and
        // both need an answer.
        responder.answerMsgBox(ui::mb::OK);
        responder.answerMsgBox(ui::mb::OK);
        platform::db::faults::FailWrite(nth, SQLITE_FULL);
        EXPECT_FALSE(OpenDbFile(old));
        // Switched off before the checks, so that the fault cannot strike the queries below or
        // carry over into the next round.
        platform::db::faults::Reset();
        EXPECT_EQ(responder.msgBoxes().size(), 2u);
        EXPECT_FALSE(Tables(old).contains("Category_ID"));
        EXPECT_FALSE(Tables(old).contains("Category"));
    }
    responder.clearRecords();
    responder.answerMsgBox(ui::mb::OK);
    EXPECT_TRUE(OpenDbFile(old));
    EXPECT_TRUE(Tables(old).contains("Category"));
}

TEST_F(DbFileTest, SecondFileReplacesTheFirst) {
    OpenKnowledgeBase(
        path(QStringLiteral("one.mdb")),
        {{"Category_ID", {{"A", "Alpha"}}}, {"Main", {{"first", "M-000113-001", "x"}}}});
    form->lsvData->AddRow(QStringLiteral("first"), {QStringLiteral("定義"), "M-000113-001"});
    OpenKnowledgeBase(path(QStringLiteral("two.mdb")), {{"Category_ID", {{"B", "Beta"}}}});

    EXPECT_EQ(form->lsvData->Count(), 0);
    EXPECT_EQ(GetNodeIndex(QStringLiteral("A")), 0);
    // Nine fixed nodes come first, so B stands at 10; had A been left behind, B would have moved
    // to 11. An index of 0 means that there is no such node.
    EXPECT_EQ(GetNodeIndex(QStringLiteral("B")), 10);
    EXPECT_EQ(grsMain->RecordCount(), 0);
    EXPECT_EQ(Status(), DoneText("two.mdb"));
}

// A path without "/" has no file name to show; the open goes on.
TEST_F(DbFileTest, RelativePathOpensWithAnEmptyName) {
    // The working directory belongs to the whole process. It is put back before the first ASSERT,
    // which could leave the test early and strand later tests in this folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir());
    MakeKb(QStringLiteral("kb.mdb"));
    responder.answerMsgBox(ui::mb::OK);
    EXPECT_TRUE(OpenDbFile(QStringLiteral("kb.mdb")));
    QDir::setCurrent(previous);

    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The box concerns the extraction of the file name alone. The open still returns true, and the
    // status shows empty brackets where the name would be.
    EXPECT_EQ(boxes[0].title, QStringLiteral("特定文字列抽出処理"));
    EXPECT_EQ(Status(), DoneText(""));
}

}  // namespace
