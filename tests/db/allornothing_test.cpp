// Every command that writes more than one row is all or nothing: its writes
// are made to fail one after the other (the first, the second, ... the
// commit), and after each failure the seven tables and the RefFile folder
// are exactly as before the command (or as another instance left them
// meanwhile), the user has seen one failure report and no word of success.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <functional>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "db/history.h"
#include "links/links.h"
#include "platform/db/database.h"
#include "platform/db/faults.h"
#include "platform/db/recordset.h"
#include "platform/files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/responder.h"
#include "records/deletion.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/frmRefFileEntry.h"
#include "records/recordforms.h"
#include "safety/frmCheck.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
namespace faults = platform::db::faults;
using namespace recordtest;

namespace {

// Snapshot reads these tables in this order. A table that is not listed here is outside the
// comparison, so a half-done write to it would pass unnoticed.
const QString kTables[] = {QStringLiteral("Main"),    QStringLiteral("RefDoc"),
                           QStringLiteral("RefFile"), QStringLiteral("OpenApp"),
                           QStringLiteral("Link"),    QStringLiteral("Category_ID"),
                           QStringLiteral("Category")};
// Check recognises a failure report by its box title alone. A box with any other title, such as a
// message of success, is not counted as a report and must not be the last one shown.
const QString kFailureTitles[] = {QStringLiteral("LORIVEX 障害対策部"),
                                  QStringLiteral("LORIVEX システム監査部")};

// One case for Check, which runs it many times: once undisturbed and once for each fault, each
// time on a new knowledge base with new windows. The functions therefore fetch their windows anew
// and keep no pointer from one run to the next. What prepare stores, as the undo and redo cases
// do, belongs to the state that a failed run must restore.
struct Command {
    const char* name;
    // Puts the windows where the user starts the command; writes nothing.
    std::function<void(frmMainMenu*)> prepare;
    // Scripts the answers of a run that succeeds, into the current responder.
    std::function<void(ui::Responder&)> answers;
    std::function<void(frmMainMenu*)> run;
    // What another instance stores while the command runs, as the command
    // claims the stored name of a file: there after the command, whatever
    // the command did.
    std::function<void()> elsewhere = {};
};

// The history's commands and row changes, without their times.
QStringList HistoryRows(const QString& path) {
    // No history file and a history without rows give the same empty list. A failed first command
    // may thus leave an empty history behind and still compare equal.
    QStringList rows;
    if (!QFile::exists(path)) return rows;
    // The fixed order makes two readings comparable as lists, and hex() turns the stored row
    // images into text that can be compared exactly.
    for (const char* sql : {"SELECT id, label, undone FROM command ORDER BY id",
                            "SELECT id, command, tbl, row, hex(before), hex(after) FROM change "
                            "ORDER BY id",
                            "SELECT change, command FROM restored ORDER BY change"})
        rows << testsupport::QueryFile(path, sql);
    return rows;
}

class AllOrNothingTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        // OpenFresh gives each run another database file, but they all share this directory and
        // its RefFile folder.
        gstrCurDir = dir();
        ASSERT_TRUE(QDir(dir()).mkpath(QStringLiteral("RefFile")));
    }
    void TearDown() override {
        // An ASSERT that fails inside Check returns before its last line, so the hook could still
        // be set here. It refers to this fixture and to a Command of the test body, and must be
        // gone before both are.
        platform::SetBeforeFileChange({});
        faults::Reset();
        RecordTest::TearDown();
    }

    // A knowledge base of its own for every run.
    void OpenFresh() {
        Kb kb;
        kb.main = {{QStringLiteral("用語1"), kM1, QStringLiteral("定義1")},
                   {QStringLiteral("用語2"), kM2, QStringLiteral("定義2")},
                   {QStringLiteral("用語3"), kM3, QStringLiteral("定義3")}};
        kb.refDoc = {{QStringLiteral("文献1"), kR1, QStringLiteral("本文")}};
        kb.refFile = {{QStringLiteral("stored.pdf"), kF1, QStringLiteral("未入力")}};
        // kM1 stands in all three links and in one classification, so deleting it touches several
        // tables. kM3 is in no link, which makes LinkData(kM3, kR1) a new pair.
        kb.link = {{kM1, kR1}, {kM2, kM1}, {kF1, kM1}};
        kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")},
                         {QStringLiteral("B"), QStringLiteral("分類B")},
                         {QStringLiteral("B-A"), QStringLiteral("分類BA")}};
        kb.category = {{QStringLiteral("A"), kM1},
                       {QStringLiteral("B-A"), kM2},
                       {QStringLiteral("A"), kR1},
                       {QStringLiteral("B"), kM3}};
        // The windows of the previous run go first, then form is set again, because the old
        // pointer is dead after DestroyAll. Check reads form only after this call.
        ui::Forms::DestroyAll();
        form = ui::Forms::Instance<frmMainMenu>();
        // A new name for each run (kb0.mdb, kb1.mdb, ...) keeps the rows and the history of an
        // earlier run out of this one.
        OpenKb(kb, QStringLiteral("kb%1.mdb").arg(m_files++));
        QDir refFile(RefFileFolder());
        // The folder outlives the run. A 見積.xls left by the run before would show up in Snapshot
        // and would already occupy the name the next run wants to store.
        for (const QString& f : refFile.entryList(QDir::Files | QDir::Hidden)) refFile.remove(f);
        testsupport::WriteAll(RefFileFolder() + QStringLiteral("/stored.pdf"), "pdf");
    }

    // The whole file, read through a connection of its own, and the folder.
    QStringList Snapshot() const {
        QStringList out;
        // A second connection sees only what is committed. Rows that the command wrote in a
        // transaction still open would not appear here.
        auto db = platform::db::Database::Open(gdbData->path());
        for (const QString& table : kTables) {
            auto rs = db->OpenRecordset(table);
            // The heading keeps the tables apart in the flat list: a row that vanished from one
            // table and turned up in the next would still make a difference.
            out << u'[' + table + u']';
            if (rs->RecordCount() == 0) continue;
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
                QStringList row;
                for (int i = 0; i < rs->FieldCount(); ++i) row << rs->Text(i);
                out << row.join(u'|');
            }
        }
        out << QStringLiteral("[RefFile folder]");
        const QDir folder(RefFileFolder());
        // Hidden files and subfolders are included, so a work file left behind counts as a change.
        // Folders themselves are not listed, so an empty one does not. Files are compared by
        // relative path, not by contents.
        QDirIterator files(RefFileFolder(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        QStringList names;
        while (files.hasNext()) names << folder.relativeFilePath(files.next());
        // The iterator promises no order; without sorting, two equal folders could compare as
        // different.
        names.sort();
        out << names;
        // The history too: a command and its record go together.
        out << QStringLiteral("[history]") << HistoryRows(HistoryPathOf(gdbData->path()));
        return out;
    }

    // The other instance's work, once, at the moment the command claims a
    // stored name.
    void ArmElsewhere(const Command& c) {
        if (!c.elsewhere) return;
        // The hook holds c by reference, so the Command must outlive it; Check removes the hook
        // before it returns.
        platform::SetBeforeFileChange([this, &c](const QString& path) {
            // Changes to other paths pass untouched. Only the first claim of this name lets the
            // other instance act.
            if (path != RefFileFolder() + QStringLiteral("/見積.xls") || m_elsewhereDone) return;
            // Set before the call, so that a file change reported during the other instance's own
            // work cannot start it a second time.
            m_elsewhereDone = true;
            c.elsewhere();
        });
        m_elsewhereDone = false;
    }

    // The undisturbed run counts the writes, then the command is repeated with one of them
    // failing. With 5 writes that makes 7 runs: writes 1 to 5 on a full disk, then write 1
    // read-only and write 1 busy. After each, the snapshot must equal the one taken before the
    // command.
    void Check(const Command& c) {
        SCOPED_TRACE(c.name);
        OpenFresh();
        c.prepare(form);
        QStringList before;
        // Here the expected state includes the other instance's work, which has to survive a
        // failed command. It is done once by itself to take that snapshot, then everything is set
        // up again so that it can happen in the middle of the command.
        if (c.elsewhere) {
            c.elsewhere();
            before = Snapshot();
            OpenFresh();
            c.prepare(form);
            ArmElsewhere(c);
        } else {
            before = Snapshot();
        }
        int writes = 0;
        {
            // The block ends this responder before the loop makes its own.
            ui::Responder script;
            c.answers(script);
            // Reset comes after prepare, so the count covers the command's writes and not those of
            // the setup.
            faults::Reset();
            c.run(form);
            writes = faults::Writes();
            // An answer left over means that a box the case expects never appeared.
            EXPECT_TRUE(script.unusedAnswers().isEmpty());
        }
        // A command that did nothing would pass every failing run below, since its state would
        // equal before in any case.
        ASSERT_NE(Snapshot(), before) << "the command changed nothing";
        ASSERT_GE(writes, 3) << "BEGIN, a row, COMMIT at the least";
        // Every write on a full disk; the first on a read-only file and on
        // a file another instance holds locked.
        std::vector<std::pair<int, int>> faultsToTry;
        // Writes are numbered from 1 and BEGIN is the first, so this also covers a command that
        // cannot even start its transaction.
        for (int nth = 1; nth <= writes; ++nth) faultsToTry.emplace_back(nth, SQLITE_FULL);
        faultsToTry.emplace_back(1, SQLITE_READONLY);
        faultsToTry.emplace_back(1, SQLITE_BUSY);
        for (const auto& [nth, code] : faultsToTry) {
            SCOPED_TRACE(testing::Message()
                         << "write " << nth << " of " << writes << " fails with " << code);
            OpenFresh();
            c.prepare(form);
            ui::Responder script;
            c.answers(script);
            // Needed by commands that succeed without a box and so have no answer queued. Where
            // success does show a box, the report can use that answer and one stays over, which is
            // why unused answers are not checked in this run.
            script.answerMsgBox(ui::mb::OK);  // the failure report
            ArmElsewhere(c);
            // Armed last, after OpenFresh and prepare, whose own writes must succeed and must not
            // be counted towards nth.
            faults::FailWrite(nth, code);
            c.run(form);
            // Disarmed before the snapshot and the next setup, in case the command stopped short
            // of the nth write.
            faults::Reset();
            EXPECT_EQ(Snapshot(), before);
            const auto boxes = script.msgBoxes();
            // One failure must give one report, not one for each step that was abandoned because
            // of it.
            int reports = 0;
            for (const auto& box : boxes)
                for (const QString& title : kFailureTitles) reports += box.title == title;
            EXPECT_EQ(reports, 1);
            ASSERT_FALSE(boxes.empty());
            // The report has to be the last word: a message of success shown after it fails here.
            EXPECT_TRUE(std::find(std::begin(kFailureTitles), std::end(kFailureTitles),
                                  boxes.back().title) != std::end(kFailureTitles))
                << "after the report: " << boxes.back().text.toStdString();
        }
        platform::SetBeforeFileChange({});
    }

    // Queues the answers in the order in which the boxes will ask for them.
    void AnswerWith(ui::Responder& r, std::initializer_list<int> answers) {
        for (int a : answers) r.answerMsgBox(a);
    }

private:
    // Numbers the database files and is never set back, so no name recurs within a test.
    int m_files = 0;
    bool m_elsewhereDone = false;
};

// Sets every row, so a selection from before is cleared where the ID is not in ids. The ID is read
// from sub-item 2. An ID that is not listed is passed over silently, so the list must be filled
// first.
void SelectRows(frmMainMenu* form, const QStringList& ids) {
    for (int row = 0; row < form->lsvData->Count(); ++row)
        form->lsvData->SetSelected(row, ids.contains(form->lsvData->SubItem(row, 2)));
}

TEST_F(AllOrNothingTest, LinksAndClassifications) {
    const Command commands[] = {
        {"link", [](frmMainMenu*) {}, [this](ui::Responder& r) { AnswerWith(r, {ui::mb::OK}); },
         [](frmMainMenu*) { LinkData(kM3, kR1, kLinkAsk); }},
        {"link deletion", [](frmMainMenu*) {},
         [this](ui::Responder& r) { AnswerWith(r, {ui::mb::OK}); },
         [](frmMainMenu*) { DeleteLink(kR1, kM1); }},
        {"deletion with links and classifications", [](frmMainMenu*) {},
         [this](ui::Responder& r) {
             AnswerWith(r, {ui::mb::OK, ui::mb::OK});
         },
         [](frmMainMenu*) { DeleteData(kM1, kDeleteAskAndReport); }},
        {"classification of several rows by a drop",
         [](frmMainMenu* f) {
             f->tvwCategory->Select(QStringLiteral("M_DIV"));
             f->SetDataList();
             // kM1 starts in A and kM3 in B. The drop below carries the text kM1 while both rows
             // are selected.
             SelectRows(f, {kM1, kM3});
         },
         [this](ui::Responder& r) { AnswerWith(r, {ui::mb::OK}); },
         [](frmMainMenu* f) { Q_EMIT f->tvwCategory->TextDropped(kM1, QStringLiteral("B-A")); }},
        {"unclassification of several rows",
         [](frmMainMenu* f) {
             f->tvwCategory->Select(QStringLiteral("A"));
             f->SetDataList();
             // These are the two items OpenFresh classifies in A, one a definition and one a
             // document.
             SelectRows(f, {kM1, kR1});
         },
         [](ui::Responder&) {}, [](frmMainMenu* f) { f->mnuDataCategoryDelete->trigger(); }},
        {"undo of a deletion with links and classifications",
         [](frmMainMenu*) { DeleteData(kM1, kDeleteSilent); }, [](ui::Responder&) {},
         [](frmMainMenu* f) { f->mnuDataUndo->trigger(); }},
        {"redo of a deletion with links and classifications",
         [](frmMainMenu* f) {
             // The deletion and its undo happen in prepare, so the expected state holds kM1
             // restored and the command marked as undone in the history. A redo that fails must
             // leave both that way.
             DeleteData(kM1, kDeleteSilent);
             f->mnuDataUndo->trigger();
         },
         [](ui::Responder&) {}, [](frmMainMenu* f) { f->mnuDataRedo->trigger(); }},
    };
    for (const Command& c : commands) Check(c);
}

template <class Window>
Window* Last() {
    // Gives null when the newest window is of another class, so it has to be called while the
    // wanted window is still the last one opened.
    return qobject_cast<Window*>(ui::Forms::All().back());
}

// The registration window of a kind, from a category node, with a second
// category row: [A, B-A] (not one another's ancestors, so both stay).
template <class Window>
void OpenRegistration(frmMainMenu* f, const char* kind) {
    // Selected before the window is created, because the window takes its first category row from
    // this node.
    f->tvwCategory->Select(QStringLiteral("A"));
    CreateRegisterForm(QString::fromLatin1(kind));
    auto* w = Last<Window>();
    ASSERT_NE(w, nullptr);
    w->txtFields[0].SetText(QStringLiteral("新しい項目"));
    w->txtFields[2].SetText(QStringLiteral("その説明"));
    w->lsvCategory->AddRow(QStringLiteral("分類BA"), {QStringLiteral("B-A")});
}

// The name must match the one ArmElsewhere waits for. OpenFresh empties only RefFile, so this
// file, written once outside it, serves all runs.
QString OutsideFile(const QString& folder) {
    const QString file = folder + QStringLiteral("/見積.xls");
    testsupport::WriteAll(file, "contents");
    return file;
}

TEST_F(AllOrNothingTest, RegistrationsUpdatesAndFileItems) {
    const QString outside = OutsideFile(dir());
    auto ok = [this](ui::Responder& r) { AnswerWith(r, {ui::mb::OK}); };
    auto none = [](ui::Responder&) {};
    const Command commands[] = {
        {"registration of a definition with two classifications",
         [](frmMainMenu* f) { OpenRegistration<frmMainData>(f, "M"); }, ok,
         [](frmMainMenu*) { Last<frmMainData>()->mnuDataEntry->trigger(); }},
        {"registration of a definition whose Object_ID another instance took",
         [](frmMainMenu* f) {
             OpenRegistration<frmMainData>(f, "M");
             // The row goes in through a connection of its own, after the window has taken its ID.
             // It is stored during prepare, so it is part of the expected state and a failed
             // registration must not disturb it.
             auto other = platform::db::Database::Open(gdbData->path());
             auto rs = other->OpenRecordset(QStringLiteral("Main"));
             rs->AddNew();
             rs->SetValue(0, QStringLiteral("他方の用語"));
             rs->SetValue(1, Last<frmMainData>()->ObjectID());
             rs->SetValue(2, QStringLiteral("他方の定義"));
             rs->Update();
         },
         ok, [](frmMainMenu*) { Last<frmMainData>()->mnuDataEntry->trigger(); }},
        {"registration of a document with two classifications",
         [](frmMainMenu* f) { OpenRegistration<frmRefDoc>(f, "R"); }, none,
         [](frmMainMenu*) { Last<frmRefDoc>()->mnuDataEntry->trigger(); }},
        {"update with re-classification",
         [](frmMainMenu*) {
             ShowData(kM3);
             auto* w = Last<frmMainData>();
             w->txtFields[2].SetText(QStringLiteral("新しい定義"));
             // kM3 is classified in B, and B-A lies under B. Unlike the pair in OpenRegistration,
             // the new row meets its own ancestor here.
             w->lsvCategory->AddRow(QStringLiteral("分類BA"), {QStringLiteral("B-A")});
         },
         ok, [](frmMainMenu*) { Last<frmMainData>()->mnuDataUpdate->trigger(); }},
        {"registration of a file item with its classification",
         [outside](frmMainMenu* f) {
             f->tvwCategory->Select(QStringLiteral("A"));
             f->mnuEntryRefFile->trigger();
             Last<frmRefFileEntry>()->txtFields[0].SetText(outside);
         },
         ok, [](frmMainMenu*) { Last<frmRefFileEntry>()->cmdEntry->click(); }},
        {"a record window's new file link", [](frmMainMenu*) { ShowData(kM1); },
         [outside](ui::Responder& r) {
             r.answerMsgBox(ui::mb::Yes);
             // The window is modal, so the trigger in run does not return until it closes; the
             // steps inside it have to be scripted here beforehand.
             r.onModal(QStringLiteral("frmRefFileEntry"), [&r, outside](ui::Form* form) {
                 // A registration that succeeds may close and delete the window during the click.
                 // The QPointer turns null then, so the test below does not touch a dead form.
                 QPointer<ui::Form> entry(form);
                 auto* w = static_cast<frmRefFileEntry*>(form);
                 w->txtFields[0].SetText(outside);
                 r.answerMsgBox(ui::mb::OK);
                 w->cmdEntry->click();
                 // A refused registration keeps the window: the user gives up.
                 if (entry && entry->isLoaded()) w->cmdCancel->click();
             });
         },
         [](frmMainMenu*) { Last<frmMainData>()->mnuLinkRefFile->trigger(); }},
        {"registration of a file item whose name another instance takes meanwhile",
         [outside](frmMainMenu* f) {
             f->tvwCategory->Select(QStringLiteral("A"));
             f->mnuEntryRefFile->trigger();
             Last<frmRefFileEntry>()->txtFields[0].SetText(outside);
         },
         ok, [](frmMainMenu*) { Last<frmRefFileEntry>()->cmdEntry->click(); },
         [] {
             // The other instance stores both the file and its row, so folder and table agree and
             // both must still be there after the command fails.
             testsupport::WriteAll(RefFileFolder() + QStringLiteral("/見積.xls"), "the other's");
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(QFile::encodeName(gdbData->path()).constData(), &db),
                       SQLITE_OK);
             // The command may hold a lock at this moment; the insert waits up to 5 seconds for it
             // instead of failing at once.
             sqlite3_busy_timeout(db, 5000);
             EXPECT_EQ(sqlite3_exec(db,
                                    "INSERT INTO RefFile VALUES ('見積.xls', 'F-240506-009', "
                                    "'未入力')",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         }},
    };
    for (const Command& c : commands) Check(c);
}

// The three cases use different nodes: B gets a new subcategory, B-A is renamed, and A, which
// classifies kM1 and kR1, is deleted so that more than the category's own row is at stake.
TEST_F(AllOrNothingTest, CategoryCommands) {
    const Command commands[] = {
        {"category creation", [](frmMainMenu* f) { f->tvwCategory->Select(QStringLiteral("B")); },
         [](ui::Responder& r) {
             r.answerMsgBox(ui::mb::OK);
             r.answerInputBox(QStringLiteral("新分類"));
         },
         [](frmMainMenu* f) { f->mnuCategoryEntry->trigger(); }},
        {"category rename", [](frmMainMenu* f) { f->tvwCategory->Select(QStringLiteral("B-A")); },
         [](ui::Responder& r) {
             r.answerMsgBox(ui::mb::OK);
             r.answerInputBox(QStringLiteral("改名"));
         },
         [](frmMainMenu* f) { f->mnuCategoryRename->trigger(); }},
        {"category deletion with its classifications",
         [](frmMainMenu* f) { f->tvwCategory->Select(QStringLiteral("A")); },
         [this](ui::Responder& r) { AnswerWith(r, {ui::mb::OK}); },
         [](frmMainMenu* f) { f->mnuCategoryDelete->trigger(); }},
    };
    for (const Command& c : commands) Check(c);
}

// Rows that point at nothing, stored as another program might have left
// them, and the check window that found them.
void CheckDanglingRows(frmMainMenu* f) {
    // Each row breaks a different reference: a link to an item that does not exist, a category Z
    // that does not exist for an existing item, and an existing category for a missing item.
    for (const auto& [rs, row] :
         {std::pair{grsLink, QStringList{kM1, QStringLiteral("M-990101-001")}},
          std::pair{grsCategory, QStringList{QStringLiteral("Z"), kM2}},
          std::pair{grsCategory,
                    QStringList{QStringLiteral("A"), QStringLiteral("M-990101-003")}}}) {
        // Written straight to the recordsets, past the commands that keep references intact.
        rs->AddNew();
        for (int i = 0; i < row.size(); ++i) rs->SetValue(i, row[i]);
        rs->Update();
    }
    f->mnuToolCheck->trigger();
    auto* check = Last<frmCheck>();
    ASSERT_NE(check, nullptr);
    // The check runs on after the menu command returns. Until it is done, it is not known whether
    // there is anything to repair.
    ASSERT_TRUE(QTest::qWaitFor([check] { return !check->Checking(); }, 60000));
    ASSERT_TRUE(check->cmdRepair->isEnabled());
}

TEST_F(AllOrNothingTest, Repair) {
    const Command repair{"repair of the rows that point at nothing", CheckDanglingRows,
                         [this](ui::Responder& r) {
                             // The repair shows two boxes on success, and both are answered with
                             // OK.
                             AnswerWith(r, {ui::mb::OK, ui::mb::OK});
                         },
                         [](frmMainMenu*) { Last<frmCheck>()->cmdRepair->click(); }};
    // The dangling rows are stored in prepare, so a repair that fails halfway must leave all three
    // in place.
    Check(repair);
}

}  // namespace
