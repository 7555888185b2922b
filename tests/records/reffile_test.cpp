// File items: the registration window, copying into the RefFile folder
// without ever replacing a stored file, opening a file item through the
// shell, and registering a file from a record window's file link.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "app/globals.h"
#include "db/dbfile.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/dberrors.h"
#include "platform/db/recordset.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "records/frmMainData.h"
#include "records/frmRefFileEntry.h"
#include "records/recordforms.h"
#include "records/reffile.h"
#include "support/fixtures.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// The tests drive the registration window as a user would: they queue answers for the message
// boxes, trigger a menu command or button, then compare three places that must agree: the boxes
// shown, the rows in the knowledge base and the files in RefFile. Two replaceable hooks stand
// between the program and the system, one called before a file change and one in place of the
// shell's opener, so a test can interfere in the middle of a copy or see which path would have
// been opened.
const QString kNewF = QStringLiteral("F-") + kToday + QStringLiteral("-001");
// The form name is the key both for finding the open window and for catching it when it is shown
// modally, so both uses must agree on it.
const QString kEntry = QStringLiteral("frmRefFileEntry");
// Expected boxes are written as Boxes() returns them: the caption, a bar, then the text. The same
// text under another caption therefore counts as a different box.
const QString kRegistered = QStringLiteral("FILE|本データを登録しました。");
const QString kFileNotFound = QStringLiteral("FILE|指定されたファイルが見つかりません。");
const QString kRequired = QStringLiteral("LORIVEX システム監査部|必須項目が入力されていません。");
// Kept without a caption, because registering and showing an item both give this text but under
// different captions; each test puts its own in front.
const QString kNoFolderText = QStringLiteral(
    "カレントフォルダ内に【RefFile】フォルダが見つかりませんでした。ファイルデータをリンク／表示す"
    "るにはカレントフォルダ内に【RefFile】フォルダが必要です。");
const QString kItemNotFound =
    QStringLiteral("LORIVEX システム監査部|指定されたファイルデータが見つかりませんでした。");
const QString kAskRegister =
    QStringLiteral("LORIVEX ファイルデータ管理部|現在のデータを登録しますか。");
const QString kLinkQuestion = QStringLiteral(
    "外部のファイルとリンクする場合は【はい】を、"
    "登録済みのファイルデータとリンクする場合は【いいえ】を選択してください。");

// Every test starts from one stored item, kF1, with its file stored.pdf in RefFile. That is why
// "nothing was stored" is checked below as one row and as a folder holding just stored.pdf.
class RefFileTest : public RecordTest {
protected:
    // The base SetUp comes first because the paths below are built on its folder. RefFile has to
    // exist before stored.pdf can be written into it, and gstrCurDir must be set before InRefFile
    // is used, since RefFile is looked for in the current folder it names.
    void SetUp() override {
        RecordTest::SetUp();
        gstrCurDir = dir();
        ASSERT_TRUE(QDir(dir()).mkpath(QStringLiteral("RefFile")));
        ASSERT_TRUE(QDir(dir()).mkpath(QStringLiteral("outside/sub")));
        // Replaces the desktop's opener, so no application starts and each path asked for is kept
        // in order. The answer is read from shellAnswer at call time, which lets a test change it
        // between two openings.
        platform::SetShellOpener([this](const QString& path) {
            opened << path;
            return shellAnswer;
        });
        Kb kb;
        kb.main = {{QStringLiteral("用語A"), kM1, QStringLiteral("定義A")}};
        kb.refFile = {{QStringLiteral("stored.pdf"), kF1, QStringLiteral("未入力")}};
        kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")},
                         {QStringLiteral("B"), QStringLiteral("分類B")},
                         {QStringLiteral("B-A"), QStringLiteral("分類BA")}};
        OpenKb(kb);
        testsupport::WriteAll(InRefFile(QStringLiteral("stored.pdf")), "pdf");
    }
    // Both hooks are cleared before the base class cleans up. The opener captures this fixture,
    // and a test's file hook captures its local variables by reference; a test that stops at a
    // failed ASSERT would otherwise leave a hook pointing at variables that no longer exist.
    void TearDown() override {
        platform::SetBeforeFileChange({});
        platform::SetShellOpener({});
        RecordTest::TearDown();
    }

    // A file outside the program folder, with these contents.
    QString Outside(const QString& name, const QByteArray& bytes = "outside") {
        // A second call with the same name writes to the same source file, so a loop can register
        // one name repeatedly with new contents.
        const QString file = path(QStringLiteral("outside/sub/") + name);
        testsupport::WriteAll(file, bytes);
        return file;
    }
    // The result is compared as a plain string with the paths given to the hooks, so it has to be
    // spelled exactly as the program builds them: folder, one slash, name.
    static QString InRefFile(const QString& name) { return RefFileFolder() + u'/' + name; }
    // Null when the window is not open, which is how the tests see that it closed. The cast is
    // unchecked and relies on this form name belonging to frmRefFileEntry alone. After a
    // successful registration an earlier pointer must not be used again; ask here instead.
    static frmRefFileEntry* Entry() {
        return static_cast<frmRefFileEntry*>(ui::Forms::Find(kEntry));
    }
    // The registration window as the main window's new-item command opens it.
    frmRefFileEntry* OpenEntry(const QString& typed = QString()) {
        // With the window already open, the command gives back the same one, so its old input is
        // still there. An empty argument leaves the path alone rather than clearing it; a test
        // that needs an empty path has to set it itself.
        form->mnuEntryRefFile->trigger();
        frmRefFileEntry* w = Entry();
        if (w && !typed.isEmpty()) w->txtFields[0].SetText(typed);
        return w;
    }
    // Hidden files are included so that names with a leading dot and forgotten partial copies show
    // up. Folders are left out, so a work folder inside RefFile does not change the count.
    QStringList StoredFiles() const {
        return QDir(RefFileFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QStringList opened;
    // With this answer an opening counts as successful and nothing is reported;
    // kShellNoAssociation is the value a test sets to get the failure.
    int shellAnswer = 42;
};

// --- The window ----------------------------------------------------------------

TEST_F(RefFileTest, WindowShowsTheDesignsControlsAndTexts) {
    // The node is selected before the window opens because its category list is filled from the
    // selection at that moment. B-A lies under B, yet just the one row for B-A is expected.
    SelectNode(QStringLiteral("B-A"));
    frmRefFileEntry* w = OpenEntry();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // Opened from the main window it is modeless; the link command of a record window shows the
    // same form modally, as the last tests do.
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->Caption(), QStringLiteral("ファイルデータ登録画面"));
    EXPECT_EQ(w->lblPath->text(), QStringLiteral("ファイルの指定 :"));
    EXPECT_EQ(w->lblPath->buddy(), w->txtFields[0].widget());
    EXPECT_EQ(w->lblLabels->text(), QStringLiteral("ＩＤ :"));
    EXPECT_EQ(w->lblLabels->buddy(), w->txtFields[1].widget());
    EXPECT_EQ(w->txtFields[0].widget()->toolTip(),
              QStringLiteral("登録するファイルのパス（場所）を入力する。"));
    EXPECT_TRUE(w->txtFields[1].line()->isReadOnly());
    // The ID is already settled and visible before anything is registered, so tests can read it
    // from the field and later look for it in the tables.
    EXPECT_EQ(w->txtFields[1].Text(), kNewF);
    EXPECT_EQ(w->cmdPath->text(), QStringLiteral("参照(&P)"));
    EXPECT_EQ(w->cmdEntry->text(), QStringLiteral("登録(&E)"));
    EXPECT_TRUE(w->cmdEntry->isDefault());
    EXPECT_EQ(w->cmdCancel->text(), QStringLiteral("ｷｬﾝｾﾙ(&C)"));
    EXPECT_EQ(w->lsvCategory->listModel()->headers(),
              (QStringList{QStringLiteral("カテゴリ名"), QStringLiteral("識別符号")}));
    EXPECT_EQ(w->lsvCategory->toolTip(), QStringLiteral("データの分類先。複数の登録も可能です。"));
    EXPECT_EQ(w->lsvCategory->accessibleName(), QStringLiteral("分類先一覧"));
    EXPECT_EQ(w->lsvCategory->accessibleDescription(), QString());
    EXPECT_EQ(w->lsvCategory->Count(), 1);
    EXPECT_EQ(w->lsvCategory->Text(0), QStringLiteral("分類BA"));
    EXPECT_EQ(w->lsvCategory->SubItem(0, 1), QStringLiteral("B-A"));
    EXPECT_EQ(MenuRows(w->menuBar), (QStringList{QStringLiteral("mnuData|データ(&O)|1"),
                                                 QStringLiteral("  mnuDataEntry|登録(&E)|1"),
                                                 QStringLiteral("  mnuDataLine|-|1"),
                                                 QStringLiteral("  mnuOpeClose|閉じる|1")}));
    for (const char* name : {"lblPath", "txtFields_0", "cmdPath", "lblLabels", "txtFields_1",
                             "lsvCategory", "cmdEntry", "cmdCancel"})
        EXPECT_NE(w->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(responder.records().empty());
}

// Three commands reach one window: the first without a category adds no row, the second with A
// adds one, and the third with the root node CATEGORY adds none, which leaves 1. The path typed
// first and the ID survive all of them.
TEST_F(RefFileTest, TheOpenWindowKeepsItsInputAndGainsARowPerNewItemCommand) {
    frmRefFileEntry* w = OpenEntry(QStringLiteral("/typed/path"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lsvCategory->Count(), 0);  // no category node selected
    SelectNode(QStringLiteral("A"));
    OpenEntry();
    SelectNode(QStringLiteral("CATEGORY"));
    OpenEntry();
    EXPECT_EQ(Entry(), w);
    // The main window and one registration window; a second copy would make this 3.
    EXPECT_EQ(ui::Forms::Count(), 2);
    EXPECT_EQ(w->txtFields[0].Text(), QStringLiteral("/typed/path"));
    EXPECT_EQ(w->txtFields[1].Text(), kNewF);
    EXPECT_EQ(w->lsvCategory->Count(), 1);
    EXPECT_EQ(w->lsvCategory->SubItem(0, 1), QStringLiteral("A"));
}

// --- Registration --------------------------------------------------------------

TEST_F(RefFileTest, RegistrationCopiesTheFileStoresTheItemAndClassifiesIt) {
    SelectNode(QStringLiteral("B-A"));
    const QString source = Outside(QStringLiteral("report.doc"), "report contents");
    frmRefFileEntry* w = OpenEntry(source);
    ASSERT_NE(w, nullptr);
    // The answer is queued before the click, because the box is shown and answered inside the
    // click; afterwards it would be too late.
    AnswerOk();
    w->cmdEntry->click();
    EXPECT_EQ(Boxes(), QStringList{kRegistered});
    EXPECT_EQ(responder.msgBoxes()[0].buttons, ui::mb::OKOnly);
    EXPECT_EQ(Entry(), nullptr);
    EXPECT_EQ(testsupport::ReadAll(InRefFile(QStringLiteral("report.doc"))), "report contents");
    EXPECT_EQ(testsupport::ReadAll(source), "report contents");  // copied, not moved
    // The columns are file name, Object_ID and a third text that starts as 未入力. The name is stored
    // without its folder, so the row stays valid wherever RefFile lies.
    EXPECT_EQ(Stored(QStringLiteral("RefFile")),
              (std::vector<QStringList>{
                  {QStringLiteral("stored.pdf"), kF1, QStringLiteral("未入力")},
                  {QStringLiteral("report.doc"), kNewF, QStringLiteral("未入力")}}));
    EXPECT_EQ(Stored(QStringLiteral("Category")),
              (std::vector<QStringList>{{QStringLiteral("B-A"), kNewF}}));
}

// Further rows are not used: rows for a category and its parent would
// otherwise classify the item into both.
TEST_F(RefFileTest, OnlyTheFirstListedCategoryClassifiesTheNewItem) {
    SelectNode(QStringLiteral("B-A"));
    frmRefFileEntry* w = OpenEntry(Outside(QStringLiteral("a.txt")));
    SelectNode(QStringLiteral("B"));
    OpenEntry();
    ASSERT_EQ(w->lsvCategory->Count(), 2);
    AnswerOk();
    // Uses the menu entry instead of the button, so that both ways to register are covered by some
    // test.
    w->mnuDataEntry->trigger();
    EXPECT_EQ(Boxes(), QStringList{kRegistered});
    EXPECT_EQ(Stored(QStringLiteral("Category")),
              (std::vector<QStringList>{{QStringLiteral("B-A"), kNewF}}));
}

TEST_F(RefFileTest, ARefusedRegistrationSaysWhyStoresNothingAndKeepsTheWindow) {
    // This file has to exist for the trailing slash, the pattern and the missing folder to be
    // refused for their own reason, not because the source is absent.
    Outside(QStringLiteral("exists.txt"));
    // The case that removes RefFile must stay last: the folder is not put back, so later cases
    // would meet the missing folder as well.
    const struct {
        const char* name;
        QString typed;
        bool removeRefFile;
        QString box;
        int icon;
    } cases[] = {
        {"empty path", QString(), false, kRequired, 0},
        {"no such file", path(QStringLiteral("outside/none.txt")), false, kFileNotFound, 0},
        {"a folder", path(QStringLiteral("outside/sub")), false, kFileNotFound, 0},
        {"a path ending in /", path(QStringLiteral("outside/sub/exists.txt/")), false,
         kFileNotFound, 0},
        {"a pattern is no file", path(QStringLiteral("outside/sub/*.txt")), false, kFileNotFound,
         0},
        {"no RefFile folder", path(QStringLiteral("outside/sub/exists.txt")), true,
         QStringLiteral("FILE|") + kNoFolderText, ui::mb::Information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removeRefFile) {
            ASSERT_TRUE(QDir(RefFileFolder()).removeRecursively());
        }
        // From the second pass on this is the window the previous refusal kept open. The path is
        // therefore set in every pass, also to empty, or the first case's rule could not be told
        // from an old value.
        frmRefFileEntry* w = OpenEntry();
        w->txtFields[0].SetText(c.typed);
        // Drops the boxes of the previous pass, since the list and its first entry below must
        // belong to this attempt.
        responder.clearRecords();
        AnswerOk();
        w->cmdEntry->click();
        EXPECT_EQ(Boxes(), QStringList{c.box});
        EXPECT_EQ(responder.msgBoxes()[0].icon, c.icon);
        EXPECT_EQ(Entry(), w);
        // Staying open is not enough: the attempt must also leave this flag down, so a refusal
        // does not count as permission to close.
        EXPECT_FALSE(w->blnCanClose);
        EXPECT_EQ(Stored(QStringLiteral("RefFile")).size(), 1u);
    }
    // A refused registration reports the missing folder and does not create it.
    EXPECT_FALSE(QDir(RefFileFolder()).exists());
}

TEST_F(RefFileTest, ARelativePathIsTakenFromTheCurrentFolder) {
    Outside(QStringLiteral("rel.txt"), "relative");
    // The current folder belongs to the whole process, so it is put back before the checks. With
    // outside as the current folder, sub/rel.txt leads to outside/sub/rel.txt; gstrCurDir plays no
    // part in finding the source, only in finding RefFile.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(path(QStringLiteral("outside"))));
    frmRefFileEntry* w = OpenEntry(QStringLiteral("sub/rel.txt"));
    AnswerOk();
    w->cmdEntry->click();
    QDir::setCurrent(before);
    EXPECT_EQ(Boxes(), QStringList{kRegistered});
    EXPECT_EQ(testsupport::ReadAll(InRefFile(QStringLiteral("rel.txt"))), "relative");
}

// The folder holds one file per name: a name in use gets a number, and the
// file that had it stays as it was.
TEST_F(RefFileTest, ANameInUseIsNeverReplacedButNumbered) {
    testsupport::WriteAll(InRefFile(QStringLiteral("report.doc")), "first");
    testsupport::WriteAll(InRefFile(QStringLiteral("report (2).doc")), "second");
    // A name is in use when either a file or an item has it. Here just the row is left, and a new
    // stored.pdf must still become stored (2).pdf, or the old item would suddenly show a
    // stranger's file.
    ASSERT_TRUE(QFile::remove(InRefFile(QStringLiteral("stored.pdf"))));  // the item keeps it
    // The number goes before the extension, starting at 2: report.doc and report (2).doc exist, so
    // the next is report (3).doc. A leading dot does not start an extension, so .profile becomes
    // .profile (2). The repeated names depend on the order, as the first pass creates the file
    // that the second one meets.
    const struct {
        QString name;
        QString stored;
    } cases[] = {
        {QStringLiteral("report.doc"), QStringLiteral("report (3).doc")},
        {QStringLiteral("stored.pdf"), QStringLiteral("stored (2).pdf")},
        {QStringLiteral("fresh.txt"), QStringLiteral("fresh.txt")},
        {QStringLiteral(".profile"), QStringLiteral(".profile")},
        {QStringLiteral(".profile"), QStringLiteral(".profile (2)")},
        {QStringLiteral("noext"), QStringLiteral("noext")},
        {QStringLiteral("noext"), QStringLiteral("noext (2)")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE((c.name + QStringLiteral(" -> ") + c.stored).toStdString());
        // Each pass gets its own contents, "copy 1" to "copy 7", so a copy that landed under
        // another pass's name would be noticed.
        const QByteArray contents = "copy " + QByteArray::number(++n);
        frmRefFileEntry* w = OpenEntry(Outside(c.name, contents));
        AnswerOk();
        w->cmdEntry->click();
        EXPECT_EQ(Entry(), nullptr);
        EXPECT_EQ(testsupport::ReadAll(InRefFile(c.stored)), contents);
        EXPECT_EQ(Stored(QStringLiteral("RefFile")).back().first(), c.stored);
    }
    EXPECT_EQ(testsupport::ReadAll(InRefFile(QStringLiteral("report.doc"))), "first");
    EXPECT_EQ(testsupport::ReadAll(InRefFile(QStringLiteral("report (2).doc"))), "second");
    // The name held by the item alone must not have been filled with a file along the way.
    EXPECT_FALSE(QFile::exists(InRefFile(QStringLiteral("stored.pdf"))));
}

// The program's own work never has a name a registered file can have: a
// user's file named like one stays, also long after, and a file named like
// a copy left over blocks nothing.
TEST_F(RefFileTest, AFileOfAnyNameStaysAsItWasRegistered) {
    testsupport::WriteAll(InRefFile(QStringLiteral(".again.txt.lorivex-part")), "left over");
    // The third name gets a number because .lorivex-work is taken in RefFile by the folder for
    // copies in progress. The other names are kept as they are, including those that look like a
    // partial copy, and again.txt is not hindered by the left-over file written above.
    const struct {
        QString name;
        QString stored;
    } cases[] = {
        {QStringLiteral("plain.lorivex-part"), QStringLiteral("plain.lorivex-part")},
        {QStringLiteral(".memo.lorivex-part"), QStringLiteral(".memo.lorivex-part")},
        {QStringLiteral(".lorivex-work"), QStringLiteral(".lorivex-work (2)")},
        {QStringLiteral("again.txt"), QStringLiteral("again.txt")},
    };
    QStringList ids;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        frmRefFileEntry* w = OpenEntry(Outside(c.name, c.name.toUtf8()));
        // Read before the click, since a successful registration closes the window and its fields
        // go with it.
        ids << w->txtFields[1].Text();
        responder.clearRecords();
        AnswerOk();
        w->cmdEntry->click();
        EXPECT_EQ(Boxes(), QStringList{kRegistered});
        EXPECT_EQ(Stored(QStringLiteral("RefFile")).back().first(), c.stored);
    }
    // Hours later, another registration and the showing of every item.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-7200);
    // Everything in the folder, the left-over file included, is made to look two hours old. A
    // tidy-up that judged files by name and age would now take them for abandoned work.
    for (const QString& name : StoredFiles()) {
        QFile file(InRefFile(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(before, QFileDevice::FileModificationTime));
    }
    AnswerOk();
    // One more registration gives such a tidy-up its chance to run before the contents are
    // compared.
    OpenEntry(Outside(QStringLiteral("other.txt")))->cmdEntry->click();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name.toStdString());
        EXPECT_EQ(testsupport::ReadAll(InRefFile(cases[i].stored)), cases[i].name.toUtf8());
        opened.clear();
        ShowRefFile(ids[qsizetype(i)]);
        EXPECT_EQ(opened, QStringList{InRefFile(cases[i].stored)});
    }
    EXPECT_EQ(testsupport::ReadAll(InRefFile(QStringLiteral(".again.txt.lorivex-part"))),
              "left over");
    // Four registered files plus stored.pdf, the left-over one and other.txt: seven in all, so
    // nothing was removed and nothing extra stayed behind.
    EXPECT_EQ(StoredFiles().size(), std::size(cases) + 3);
}

// Another instance stores a file of the same name while this one copies:
// this one takes the next free name, and neither file is replaced.
TEST_F(RefFileTest, ANameAnotherInstanceTakesMeanwhileLeadsToTheNextFreeName) {
    // An ID away from -001, so the two items collide in their file name only and not in their key.
    const QString otherId = QStringLiteral("F-") + kToday + QStringLiteral("-005");
    // A second connection to the same database file plays the other instance; its row arrives
    // without passing through this program's own recordsets.
    auto other = platform::db::Database::Open(gdbData->path());
    bool taken = false;
    // The hook runs just before a change to a path. The first time that path is same.txt in
    // RefFile, this instance has already settled on the name, so creating the file and row here
    // makes the choice outdated at the last moment. The flag keeps the intrusion to one.
    platform::SetBeforeFileChange([&](const QString& path) {
        if (taken || path != InRefFile(QStringLiteral("same.txt"))) return;
        taken = true;
        testsupport::WriteAll(path, "the other's");
        auto rs = other->OpenRecordset(QStringLiteral("RefFile"));
        rs->AddNew();
        rs->SetValue(0, QStringLiteral("same.txt"));
        rs->SetValue(1, otherId);
        rs->SetValue(2, QStringLiteral("未入力"));
        rs->Update();
    });
    frmRefFileEntry* w = OpenEntry(Outside(QStringLiteral("same.txt"), "this one's"));
    AnswerOk();
    w->cmdEntry->click();
    platform::SetBeforeFileChange({});
    // Shows that the intrusion really happened; otherwise the test would not have exercised the
    // clash.
    EXPECT_TRUE(taken);
    EXPECT_EQ(Boxes(), QStringList{kRegistered});
    // The other's row comes first because it was added while this registration was still under
    // way.
    EXPECT_EQ(Stored(QStringLiteral("RefFile")),
              (std::vector<QStringList>{
                  {QStringLiteral("stored.pdf"), kF1, QStringLiteral("未入力")},
                  {QStringLiteral("same.txt"), otherId, QStringLiteral("未入力")},
                  {QStringLiteral("same (2).txt"), kNewF, QStringLiteral("未入力")}}));
    EXPECT_EQ(testsupport::ReadAll(InRefFile(QStringLiteral("same.txt"))), "the other's");
    EXPECT_EQ(testsupport::ReadAll(InRefFile(QStringLiteral("same (2).txt"))), "this one's");
    ShowRefFile(kNewF);
    EXPECT_EQ(opened, QStringList{InRefFile(QStringLiteral("same (2).txt"))});
}

// Names the environment variable that carries the knowledge base's path to the child process. Its
// absence is also what tells an ordinary run to skip the child's test.
const char* const kRaceKb = "LORIVEX_RACE_KB";

// The other instance of the test below: registers its big.bin in the same
// folder, stopping before its nth change to a folder until told to go on.
TEST_F(RefFileTest, ChildRegistersStoppingBeforeAChange) {
    const QString kb = qEnvironmentVariable(kRaceKb);
    if (kb.isEmpty()) GTEST_SKIP() << "run by RefFileTest.TwoInstancesRegisteringOneNameKeepBoth";
    // The base SetUp gave this process a folder of its own. Pointing gstrCurDir at the parent's
    // makes both use one RefFile, while Outside still writes the source into the child's own
    // folder.
    gstrCurDir = qEnvironmentVariable("LORIVEX_RACE_DIR");
    platform::SetClock(QDateTime(QDate(2024, 5, 7), QTime(10, 0)));  // IDs of its own
    ASSERT_TRUE(OpenDbFile(kb));
    const int stopAt = qEnvironmentVariableIntValue("LORIVEX_RACE_STOP");
    int changes = 0;
    // Changes are counted from 1, and only the one numbered stopAt waits. With a missing or zero
    // value it never stops, and with one beyond the last change the registration runs through,
    // which the parent takes as the end of its rounds.
    platform::SetBeforeFileChange([&](const QString&) {
        if (++changes != stopAt) return;
        std::fputs("stopped\n", stdout);
        // Output to a pipe is buffered, so without the flush the parent would wait for a line
        // still held here while this process waits for the parent.
        std::fflush(stdout);
        char line[16];
        // Blocks until the parent sends a line. End of input means the parent has gone, and the
        // child aborts instead of continuing at a moment nobody chose.
        if (!std::fgets(line, sizeof line, stdin)) std::abort();
    });
    frmRefFileEntry* w = OpenEntry(Outside(QStringLiteral("big.bin"), "B"));
    const QString id = w->txtFields[1].Text();
    AnswerOk();
    w->cmdEntry->click();
    platform::SetBeforeFileChange({});
    // The parent cannot see this process's boxes or window, so they are passed on as lines
    // beginning with box and id. The closing line end shows that the test got this far.
    for (const QString& box : Boxes()) std::printf("box %s\n", qPrintable(box));
    std::printf("id %s\nend\n", qPrintable(id));
    std::fflush(stdout);
}

// Two instances register big.bin at once, the other one stopped before each
// of its changes to a folder in turn while this one opens the knowledge base,
// registers its own big.bin and shows it: both are stored, under two names,
// each item with its own file.
TEST_F(RefFileTest, TwoInstancesRegisteringOneNameKeepBoth) {
    int rounds = 0;
    // Each round stops the child one change later: before its first, then before its second, and
    // so on. The loop normally leaves through the break when the child finishes without stopping;
    // 20 is just an upper bound.
    for (int stopAt = 1; stopAt < 20; ++stopAt) {
        SCOPED_TRACE(stopAt);
        // The folder is shared by all rounds, while each round gets a new knowledge base such as
        // race1.mdb. The big files of the last round must go, or they would take up names and
        // shift the numbering.
        for (const QString& name : StoredFiles())
            if (name.startsWith(QStringLiteral("big"))) QFile::remove(InRefFile(name));
        const QString file = QStringLiteral("race%1.mdb").arg(stopAt);
        Kb kb;
        kb.refFile = {{QStringLiteral("stored.pdf"), kF1, QStringLiteral("未入力")}};
        OpenKb(kb, file);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kRaceKb), path(file));
        env.insert(QStringLiteral("LORIVEX_RACE_DIR"), dir());
        env.insert(QStringLiteral("LORIVEX_RACE_STOP"), QString::number(stopAt));
        child.setProcessEnvironment(env);
        // Errors go straight to this process's own error output, so the pipe read below carries
        // standard output alone. The test framework's lines also arrive there and are ignored.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=RefFileTest.ChildRegistersStoppingBeforeAChange")});
        ASSERT_TRUE(child.waitForStarted(10000));
        QStringList said;
        bool stopped = false;
        // Takes complete lines only; a half-received one stays in the buffer for the next call, so
        // "stopped" is never missed by being split.
        auto read = [&] {
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                stopped = stopped || line == QStringLiteral("stopped");
                said << line;
            }
        };
        // Ends on the stop message or when the child has exited, so a child that fails early
        // cannot hang the test. The wait is short because both conditions are looked at again
        // after it.
        while (!stopped && child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(100);
            read();
        }
        if (!stopped) {  // its registration made fewer changes: all were tried
            // The result is not checked, because the child may have ended already, and then the
            // call returns false. What counts is the line end: a crash or a skipped test also
            // finishes without stopping, and must not pass for having tried all changes.
            child.waitForFinished(10000);
            read();
            ASSERT_TRUE(said.contains(QStringLiteral("end"))) << said.join(u'\n').toStdString();
            break;
        }
        // From here to the go line the child stands still in the middle of its registration.
        // Opening the knowledge base, registering and showing must all work without waiting for it
        // and without disturbing its unfinished copy.
        ASSERT_TRUE(OpenDbFile(path(file)));
        // The two sources share a name but hold A and B, so the contents tell later which instance
        // a stored file came from.
        frmRefFileEntry* w = OpenEntry(Outside(QStringLiteral("big.bin"), "A"));
        const QString id = w->txtFields[1].Text();
        responder.clearRecords();
        AnswerOk();
        w->cmdEntry->click();
        EXPECT_EQ(Boxes(), QStringList{kRegistered});
        opened.clear();
        ShowRefFile(id);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(testsupport::ReadAll(opened[0]), "A");

        // One line releases the child's read; closing the channel afterwards gives it end of input
        // should it ask again.
        child.write("go\n");
        child.closeWriteChannel();
        ASSERT_TRUE(child.waitForFinished(30000));
        read();
        EXPECT_TRUE(said.contains(QStringLiteral("box ") + kRegistered))
            << said.join(u'\n').toStdString();
        QString otherId;
        for (const QString& line : said)
            if (line.startsWith(QStringLiteral("id "))) otherId = line.mid(3);
        // Keyed by stored name, so inserting fails when a second item claims the same file. The
        // contents are then checked against the owner: this window's ID must lead to A, the other
        // to B.
        std::map<QString, QString> owners;  // stored name -> Object_ID
        for (const QStringList& row : Stored(QStringLiteral("RefFile"))) {
            if (row[1] == kF1) continue;
            EXPECT_TRUE(owners.emplace(row[0], row[1]).second) << "two items name one file";
            EXPECT_EQ(testsupport::ReadAll(InRefFile(row[0])), row[1] == id ? "A" : "B")
                << row[0].toStdString();
        }
        std::set<QString> ids;
        for (const auto& [name, owner] : owners) ids.insert(owner);
        // Comparing whole sets finds both a lost item and a surplus one. It also fails if the two
        // instances gave out the same ID, since the map has two names but the set would have one
        // owner.
        EXPECT_EQ(ids, (std::set<QString>{id, otherId}));
        EXPECT_EQ(StoredFiles(),
                  (QStringList{QStringLiteral("big (2).bin"), QStringLiteral("big.bin"),
                               QStringLiteral("stored.pdf")}));
        // Neither the stopped copy nor the finished one may leave anything in the work folder.
        // Folders and hidden entries are listed too, so a leftover of any kind shows.
        EXPECT_EQ(QDir(InRefFile(QStringLiteral(".lorivex-work")))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        ++rounds;
        // Later rounds would mostly repeat the same failure, each with a new process.
        if (HasFailure()) break;
    }
    // If the hook were never reached, the first child would run through and the loop would end
    // with nothing tested. At least two rounds must have really stopped.
    EXPECT_GE(rounds, 2);
}

TEST_F(RefFileTest, ANameTooLongForItsFieldFailsBeforeAnyCopy) {
    // The file name itself is valid and the source exists; only the database field is too small
    // for it. The error has to come up before the copy, otherwise a file without an item would
    // remain in RefFile.
    frmRefFileEntry* w = OpenEntry(Outside(HalfWidth(47) + QStringLiteral(".txt")));
    AnswerOk();
    w->cmdEntry->click();
    EXPECT_EQ(Boxes(),
              QStringList{QStringLiteral(
                              "LORIVEX システム監査部|対処不能なエラーが発生しました。\r\n説明：") +
                          platform::ErrorDescription(platform::db::err::FieldTooSmall)});
    EXPECT_EQ(Entry(), w);
    EXPECT_FALSE(w->blnCanClose);
    EXPECT_EQ(StoredFiles(), QStringList{QStringLiteral("stored.pdf")});
    EXPECT_EQ(Stored(QStringLiteral("RefFile")).size(), 1u);
}

TEST_F(RefFileTest, ThePathDialogFillsThePathAndItsCancelKeepsIt) {
    frmRefFileEntry* w = OpenEntry(QStringLiteral("typed"));
    // An empty answer stands for the dialog's cancel, and the typed path must survive it. Both
    // dialogs are recorded, the cancelled one too, hence two records below.
    responder.answerFileDialog(QString());
    w->cmdPath->click();
    EXPECT_EQ(w->txtFields[0].Text(), QStringLiteral("typed"));
    responder.answerFileDialog(QStringLiteral("/chosen/file.pdf"));
    w->cmdPath->click();
    EXPECT_EQ(w->txtFields[0].Text(), QStringLiteral("/chosen/file.pdf"));
    ASSERT_EQ(responder.records().size(), 2u);
    EXPECT_EQ(responder.records()[0].kind, ui::BoxRecord::Kind::OpenDialog);
    EXPECT_EQ(responder.records()[0].flags, 2048);
    EXPECT_EQ(responder.records()[0].text, QString());  // no filter
}

// --- Closing ---------------------------------------------------------------------

TEST_F(RefFileTest, CancelClosesWithoutAQuestionAndAnEmptyPathAsksNothing) {
    // Two ways to close without a question: the cancel button even with a path typed, and the
    // menu's close entry when the path is empty. No answer is queued for either.
    frmRefFileEntry* w = OpenEntry(QStringLiteral("/typed"));
    w->cmdCancel->click();
    EXPECT_EQ(Entry(), nullptr);
    OpenEntry()->mnuOpeClose->trigger();
    EXPECT_EQ(Entry(), nullptr);
    EXPECT_TRUE(responder.records().empty());
    EXPECT_TRUE(Stored(QStringLiteral("RefFile")).size() == 1u);
}

TEST_F(RefFileTest, ClosingWithATypedPathAsksToRegister) {
    const QString good = Outside(QStringLiteral("good.txt"));
    // The cases share one knowledge base, so files is a running total. Only the last one registers
    // and raises it from 1 to 2; placed earlier, it would change the counts of those after it.
    const struct {
        const char* name;
        std::function<void(frmRefFileEntry*)> close;
        QString typed;
        std::vector<int> answers;
        QStringList boxes;
        bool open;
        size_t files;
    } cases[] = {
        {"close box, Cancel",
         [](frmRefFileEntry* w) { w->close(); },
         good,
         {ui::mb::Cancel},
         {kAskRegister},
         true,
         1},
        {"menu, No",
         [](frmRefFileEntry* w) { w->mnuOpeClose->trigger(); },
         good,
         {ui::mb::No},
         {kAskRegister},
         false,
         1},
        {"close box, Yes with a missing file",
         [](frmRefFileEntry* w) { w->close(); },
         path(QStringLiteral("none")),
         {ui::mb::Yes, ui::mb::OK},
         {kAskRegister, kFileNotFound},
         true,
         1},
        {"close box, Yes",
         [](frmRefFileEntry* w) { w->close(); },
         good,
         {ui::mb::Yes, ui::mb::OK},
         {kAskRegister, kRegistered},
         false,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmRefFileEntry* w = OpenEntry(c.typed);
        responder.clearRecords();
        // Answers are used in the order queued: the first replies to the question about
        // registering, a second to the box that reports the result.
        for (int answer : c.answers) responder.answerMsgBox(answer);
        c.close(w);
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(responder.msgBoxes()[0].buttons, ui::mb::YesNoCancel);
        EXPECT_EQ(Entry() != nullptr, c.open);
        if (Entry()) {
            EXPECT_FALSE(Entry()->blnCanClose);
        }
        EXPECT_EQ(Stored(QStringLiteral("RefFile")).size(), c.files);
        // Closes a window that stayed open, so the next case starts with a new one and not with
        // this path and state.
        if (Entry()) Entry()->cmdCancel->click();
    }
}

// --- Opening a file item -----------------------------------------------------------

// 登録 is the default button: Enter anywhere in the window presses it.
TEST_F(RefFileTest, EnterRegistersFromAnyControl) {
    frmRefFileEntry* w = OpenEntry(Outside(QStringLiteral("enter.doc")));
    ASSERT_NE(w, nullptr);
    AnswerOk();
    w->lsvCategory->setFocus();
    // The key goes to the list, not the button, so the registration proves that the list lets
    // Enter through to the default button.
    QTest::keyClick(w->lsvCategory, Qt::Key_Return);
    EXPECT_EQ(Boxes(), QStringList{kRegistered});
    EXPECT_EQ(Entry(), nullptr);
}

// A link in RefFile that leads out of it is no file item's file, as a "../"
// name is not.
TEST_F(RefFileTest, ALinkOutOfRefFileIsNoFileOfAnItem) {
    const QString secret = Outside(QStringLiteral("secret.txt"));
    ASSERT_TRUE(QFile::link(secret, InRefFile(QStringLiteral("stored.pdf.lnk"))));
    // The stored file is removed first because a link cannot be created over an existing name. The
    // item's name is then unchanged and only what it leads to is wrong, so checking the name alone
    // would not be enough.
    QFile::remove(InRefFile(QStringLiteral("stored.pdf")));
    ASSERT_TRUE(QFile::link(secret, InRefFile(QStringLiteral("stored.pdf"))));
    AnswerOk();
    ShowRefFile(kF1);
    EXPECT_EQ(Boxes(), QStringList{kItemNotFound});
    EXPECT_TRUE(opened.isEmpty());
}

// Registration's copy over a file-size limit: the disk is full, and neither
// a file nor a row is left.
TEST_F(RefFileTest, ACopyThatCannotBeWrittenSaysWhyAndLeavesNothing) {
    // The source is 256 KiB and is written before the limit is set; the copy then breaks off at
    // 128 KiB, after part of it has been written.
    const QString source = Outside(QStringLiteral("big.bin"), QByteArray(256 * 1024, 'x'));
    frmRefFileEntry* w = OpenEntry(source);
    ASSERT_NE(w, nullptr);
    // By default this signal ends the process when a write exceeds the limit. Ignored, the write
    // fails with an error instead, which is what the program has to handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    limited.rlim_cur = 128 * 1024;  // above the knowledge base, below the copy
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    AnswerOk();
    w->cmdEntry->click();
    // Restored right after the click, before the checks, so that no later write in this process
    // meets the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(Boxes(),
              QStringList{QStringLiteral("LORIVEX システム監査部|対処不能なエラーが発生しました。"
                                         "\r\n説明：ディスクの空き容量が不足しています。")});
    EXPECT_EQ(StoredFiles(), QStringList{QStringLiteral("stored.pdf")});
    EXPECT_EQ(Stored(QStringLiteral("RefFile")).size(), 1u);
    w->cmdCancel->click();
}

TEST_F(RefFileTest, ShowDataOpensTheStoredFileWithItsApplication) {
    ShowData(kF1);
    EXPECT_EQ(opened, QStringList{InRefFile(QStringLiteral("stored.pdf"))});
    EXPECT_TRUE(responder.records().empty());
    // Just the main window: a file item is handed to its application, and no window of the program
    // opens for it.
    EXPECT_EQ(ui::Forms::Count(), 1);

    // A file of a type no application opens: reported with what to do.
    shellAnswer = platform::kShellNoAssociation;
    AnswerOk();
    ShowRefFile(kF1);
    const QString noApp = QStringLiteral(
        "指定されたファイルはアプリに関連付けられていません。デスクトップの設定で、この種類のファ"
        "イルを開くアプリを選んでください。");
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX 障害対策部|対処不能なエラーが発生しまし"
                                                  "た。\r\nLOCATION : ShowRefFile\r\n"
                                                  "EXPLANATION : ") +
                                   noApp});
    EXPECT_EQ(responder.msgBoxes()[0].buttons, ui::mb::OKOnly);
    EXPECT_EQ(responder.msgBoxes()[0].icon, 0);
    ASSERT_EQ(testsupport::EventLogLines().size(), 1);
    // Only the end of the log line is compared. It must carry the same explanation as the box,
    // together with the place and the error number.
    EXPECT_TRUE(testsupport::EventLogLines()[0].endsWith(
        QStringLiteral(", LOCATION : ShowRefFile, ErrorNumber : 1001, DESCRIPTION : ") + noApp));
    // The opener was called both times; the second call failed by its answer, not because the
    // program declined to try.
    EXPECT_EQ(opened.size(), 2);
}

// The desktop's opener starts and then fails (as xdg-open does in a desktop
// where it runs the application itself): the report comes when it ends.
TEST_F(RefFileTest, AnOpenerThatFailsAfterItStartedIsReported) {
    // Takes away the fixture's opener, so that the platform's real way of starting a process is
    // used with the script below.
    platform::SetShellOpener({});
    testsupport::ScopedEnv env;
    const QString marker = path(QStringLiteral("opened"));
    // The script writes its first argument to a marker file, complains on its error output and
    // exits with 3. Writing without a line end lets the marker be compared byte for byte with the
    // path.
    testsupport::UseStandInOpener(env, path(QStringLiteral("outside")),
                                  "printf '%s' \"$1\" > '" + marker.toUtf8() +
                                      "'\necho 'xdg-open: no method available' >&2\nexit 3\n");
    AnswerOk();
    ShowRefFile(kF1);
    // ShowRefFile returns before the script has ended, so the report arrives through the event
    // loop. The wait keeps that loop running and ends as soon as a box is recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !responder.records().empty(); }, 20000));
    EXPECT_EQ(testsupport::ReadAll(marker), InRefFile(QStringLiteral("stored.pdf")).toUtf8());
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral(
                           "LORIVEX 障害対策部|対処不能なエラーが発生しました。\r\nLOCATION : "
                           "ShowRefFile\r\nEXPLANATION : 指定されたファイルはアプリに関連付け"
                           "られていません。デスクトップの設定で、この種類のファイルを開くアプリ"
                           "を選んでください。")});
    ASSERT_EQ(testsupport::EventLogLines().size(), 1);
    EXPECT_TRUE(testsupport::EventLogLines()[0].contains(
        QStringLiteral(", LOCATION : ShowRefFile, ErrorNumber : 1001, ")));
}

TEST_F(RefFileTest, AMissingItemFileOrFolderIsReportedAndNothingOpens) {
    const QString outsideName = QStringLiteral("F-240101-002");
    const QString folderName = QStringLiteral("F-240101-003");
    // These rows are written straight into the table because registration takes its names from
    // real files and would not produce them.
    grsRefFile->AddNew();
    grsRefFile->SetValue(0, QStringLiteral("../kb.mdb"));  // from a file made elsewhere
    grsRefFile->SetValue(1, outsideName);
    grsRefFile->SetValue(2, QStringLiteral("未入力"));
    grsRefFile->Update();
    grsRefFile->AddNew();
    grsRefFile->SetValue(0, QStringLiteral("folder"));
    grsRefFile->SetValue(1, folderName);
    grsRefFile->SetValue(2, QStringLiteral("未入力"));
    grsRefFile->Update();
    // Something of that name does exist in RefFile, so a check for mere existence would pass; the
    // item needs a file.
    ASSERT_TRUE(QDir(RefFileFolder()).mkdir(QStringLiteral("folder")));
    // The order matters, as the preparations are not undone: first the stored file goes, then the
    // whole folder, whose own message then takes precedence. The ID with quotes would match every
    // row if it were pasted into a search condition as it stands; it must simply not be found.
    const struct {
        const char* name;
        std::function<void()> prepare;
        QString id;
        QString box;
    } cases[] = {
        {"no such item", [] {}, QStringLiteral("F-240101-009"), kItemNotFound},
        {"quotes stay inside the value", [] {}, QStringLiteral("F-' OR ''='"), kItemNotFound},
        {"a name leading out of the folder", [] {}, outsideName, kItemNotFound},
        {"a folder of the item's name", [] {}, folderName, kItemNotFound},
        {"the stored file removed", [] { QFile::remove(InRefFile(QStringLiteral("stored.pdf"))); },
         kF1, kItemNotFound},
        {"no RefFile folder", [] { QDir(RefFileFolder()).removeRecursively(); }, kF1,
         QStringLiteral("LORIVEX システム監査部|") + kNoFolderText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        responder.clearRecords();
        AnswerOk();
        ShowRefFile(c.id);
        EXPECT_EQ(Boxes(), QStringList{c.box});
        EXPECT_EQ(responder.msgBoxes()[0].icon, 0);
    }
    EXPECT_TRUE(opened.isEmpty());
}

// --- Registering from a record window's file link -----------------------------------

TEST_F(RefFileTest, AnOutsideFileBecomesALinkedFileItemOfTheRecordWindow) {
    ShowData(kM1);
    // The record window has just been opened, so it is the last in the list. The checked cast
    // gives null if some other form is there.
    auto* w = qobject_cast<frmMainData*>(ui::Forms::All().back());
    ASSERT_NE(w, nullptr);
    const QString source = Outside(QStringLiteral("見積 1.xls"));
    // Starts at a value no list can have, so a callback that never ran is not mistaken for an
    // empty list.
    int categoryRows = -1;
    QString shownId;
    // A modal window keeps the menu command from returning, so everything done with it must happen
    // in this callback. What is checked later is copied out, because the window is closed by then.
    responder.onModal(kEntry, [&](ui::Form* f) {
        auto* entry = static_cast<frmRefFileEntry*>(f);
        categoryRows = entry->lsvCategory->Count();
        shownId = entry->txtFields[1].Text();
        entry->txtFields[0].SetText(source);
        AnswerOk();
        entry->cmdEntry->click();
    });
    // Yes chooses an outside file. It is queued before the command, while the OK for the
    // registration is queued inside the callback and so is used second.
    responder.answerMsgBox(ui::mb::Yes);
    w->mnuLinkRefFile->trigger();
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("LORIVEX リンク情報管理部|") + kLinkQuestion,
                                    kRegistered}));
    // The link's window starts without a category, unlike the main window's command, and so the
    // new item ends up in no category at all.
    EXPECT_EQ(categoryRows, 0);
    EXPECT_EQ(shownId, kNewF);
    EXPECT_EQ(Stored(QStringLiteral("Link")), (std::vector<QStringList>{{kM1, kNewF}}));
    ASSERT_EQ(w->lsvLink->Count(), 1);
    EXPECT_EQ(w->lsvLink->Text(0), QStringLiteral("見積 1.xls"));
    EXPECT_EQ(w->lsvLink->SubItem(0, 1), QStringLiteral("FILE"));
    EXPECT_EQ(w->lsvLink->SubItem(0, 2), kNewF);
    EXPECT_TRUE(gblnLinkMode);
    EXPECT_TRUE(Stored(QStringLiteral("Category")).empty());
}

TEST_F(RefFileTest, ClosingTheModalWindowWithoutRegisteringLinksNothing) {
    // The typed path shows that cancelling discards it without a question here too, and that the
    // caller learns from the false result that there is nothing to link.
    responder.onModal(kEntry, [](ui::Form* f) {
        static_cast<frmRefFileEntry*>(f)->txtFields[0].SetText(QStringLiteral("/x"));
        static_cast<frmRefFileEntry*>(f)->cmdCancel->click();
    });
    EXPECT_FALSE(LinkNewRefFile(kM1));
    EXPECT_TRUE(Stored(QStringLiteral("Link")).empty());
    EXPECT_EQ(Stored(QStringLiteral("RefFile")).size(), 1u);
}

// The window the main window opened holds that command's file: it closes
// through its own question before the link's window opens, or the link waits.
TEST_F(RefFileTest, AnOpenModelessWindowIsClosedThroughItsQuestionFirst) {
    // The selected node gives the modeless window one row. The link's window must show 0, which
    // proves that it is a new window and not this one reused.
    SelectNode(QStringLiteral("A"));
    frmRefFileEntry* modeless = OpenEntry(QStringLiteral("/typed"));
    ASSERT_NE(modeless, nullptr);
    int modalShows = 0;
    int rows = -1;
    responder.onModal(kEntry, [&](ui::Form* f) {
        ++modalShows;
        rows = static_cast<frmRefFileEntry*>(f)->lsvCategory->Count();
        // Closes with an empty path, so no question comes up and no answer is needed.
        f->Unload();
    });
    // Cancel keeps the modeless window and its path, and the link command gives up before showing
    // its own window, which is why modalShows is still 0.
    responder.answerMsgBox(ui::mb::Cancel);
    EXPECT_FALSE(LinkNewRefFile(kM1));
    EXPECT_EQ(Boxes(), QStringList{kAskRegister});
    EXPECT_EQ(modalShows, 0);
    EXPECT_EQ(Entry(), modeless);

    // No discards the typed path and closes the modeless window, so the modal one can open. It is
    // closed unregistered, and the result is therefore false again, this time for a different
    // reason.
    responder.answerMsgBox(ui::mb::No);
    EXPECT_FALSE(LinkNewRefFile(kM1));
    EXPECT_EQ(modalShows, 1);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(Entry(), nullptr);
    EXPECT_TRUE(Stored(QStringLiteral("Link")).empty());
}

}  // namespace
