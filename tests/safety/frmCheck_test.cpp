// The check window through the main window's menu: what it lists for each
// kind of fault, the repair of the rows that point at nothing, and the
// findings of a file that changed or was replaced while it was checked.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include "app/globals.h"
#include "console/console.h"
#include "db/dbfile.h"
#include "filetext/reading.h"
#include "platform/db/faults.h"
#include "platform/ui/dialogs.h"
#include "safety/frmCheck.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;
using testsupport::Rows;

namespace {

const QString kAudit = QStringLiteral("LORIVEX システム監査部");
const QString kFailure = QStringLiteral("LORIVEX 障害対策部");

// Items that exist, and Object_IDs that name nothing.
const QString kGone1 = QStringLiteral("M-990101-001");
// All six carry the date part 990101, which no existing item has. The repair test relies on that
// text to pick dangling rows out of a dump, so a sound id here must not contain it.
const QString kGone2 = QStringLiteral("R-990101-001");
const QString kGone3 = QStringLiteral("M-990101-002");
const QString kGone4 = QStringLiteral("R-990101-002");
const QString kGone5 = QStringLiteral("M-990101-003");
const QString kGone6 = QStringLiteral("R-990101-003");

// Rows with both ends present. FaultyKb stores them ahead of the dangling ones, and after a repair
// the Link table must equal this list exactly.
const std::vector<QStringList> kSoundLinks = {{kM1, kR1}, {kF1, kM2}};
const std::vector<QStringList> kSoundClassifications = {{QStringLiteral("A"), kM1},
                                                        {QStringLiteral("A-B"), kR1}};

// A knowledge base with a fault of every kind the repair does not touch,
// and dangling rows of each kind.
Kb FaultyKb() {
    Kb kb;
    // Two sound items, then two ids of bad form: M-2401-001 has a date of four digits and
    // M-241301-001 names month 13.
    kb.main = {{QStringLiteral("用語1"), kM1, QStringLiteral("定義1")},
               {QStringLiteral("用語2"), kM2, QStringLiteral("定義2")},
               {QStringLiteral("短い"), QStringLiteral("M-2401-001"), QStringLiteral("定義")},
               {QStringLiteral("月違い"), QStringLiteral("M-241301-001"), QStringLiteral("定義")}};
    // M-240101-009 would be a proper id for a definition; it is a fault here because the
    // documents' table needs the letter R.
    kb.refDoc = {
        {QStringLiteral("文献1"), kR1, QStringLiteral("本文")},
        {QStringLiteral("種別違い"), QStringLiteral("M-240101-009"), QStringLiteral("本文")}};
    // SetUp writes stored.pdf but not gone.pdf, so the second row alone lacks its file.
    kb.refFile = {{QStringLiteral("stored.pdf"), kF1, QStringLiteral("未入力")},
                  {QStringLiteral("gone.pdf"), kF2, QStringLiteral("未入力")}};
    kb.link = kSoundLinks;
    // The three links lack their second end, their first end and both ends in turn. The last is
    // still one row and so one finding, with both missing ids as its target.
    kb.link.push_back({kM1, kGone1});
    kb.link.push_back({kGone2, kM2});
    kb.link.push_back({kGone3, kGone4});
    kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")},
                     {QStringLiteral("A-B"), QStringLiteral("分類AB")},
                     {QStringLiteral("AB"), QStringLiteral("二文字")},
                     {QStringLiteral("A-BC"), QStringLiteral("下に二文字")}};
    kb.category = kSoundClassifications;
    // A missing item, a missing category, and both missing at once. The Y row is therefore found
    // under two kinds: the findings come to 2 + 2, while the repair deletes 3 rows.
    kb.category.push_back({QStringLiteral("A"), kGone5});
    kb.category.push_back({QStringLiteral("Z"), kM2});
    kb.category.push_back({QStringLiteral("Y"), kGone6});
    return kb;
}

// What the check lists for FaultyKb, kind after kind: "caption|count" and
// its findings, "target|detail".
struct Listed {
    QString kind;
    QStringList items;
};
// The order is part of what is tested. The first three kinds are the ones the repair clears, and
// the repair test skips them with begin() + 3, so a kind put in among them must change that
// offset.
const std::vector<Listed> kFaultyFindings = {
    {QStringLiteral("存在しないデータへのリンク|3"),
     {QStringLiteral("M-990101-001|リンク M-240101-001 - M-990101-001"),
      QStringLiteral("R-990101-001|リンク R-990101-001 - M-240101-002"),
      QStringLiteral("M-990101-002、R-990101-002|リンク M-990101-002 - R-990101-002")}},
    {QStringLiteral("存在しないデータの分類|2"),
     {QStringLiteral("M-990101-003|カテゴリ A"), QStringLiteral("R-990101-003|カテゴリ Y")}},
    {QStringLiteral("存在しないカテゴリへの分類|2"),
     {QStringLiteral("Z|データ M-240101-002"), QStringLiteral("Y|データ R-990101-003")}},
    {QStringLiteral("形式が不正な Object_ID|3"),
     {QStringLiteral("M-2401-001|定義データ 短い"),
      QStringLiteral("M-241301-001|定義データ 月違い"),
      QStringLiteral("M-240101-009|文献データ 種別違い")}},
    {QStringLiteral("形式が不正な Category_ID|2"),
     {QStringLiteral("AB|二文字"), QStringLiteral("A-BC|下に二文字")}},
    {QStringLiteral("ファイルが見つからないファイルデータ|1"),
     {QStringLiteral("F-240101-002|gone.pdf")}},
    {QStringLiteral("どのデータにも登録されていないファイル|1"),
     {QStringLiteral("stray.txt|5 バイト")}},
};

// Runs the check over a folder with a stored file, a file that some knowledge bases leave
// unregistered, and a work folder. A test opens a knowledge base, starts the check, waits with
// Finish and then reads the two lists.
class CheckTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        gstrCurDir = dir();
        ASSERT_TRUE(QDir(dir()).mkpath(QStringLiteral("RefFile/.lorivex-work")));
        testsupport::WriteAll(RefFileFolder() + QStringLiteral("/stored.pdf"), "pdf");
        // Its five bytes are the size that kFaultyFindings expects. Knowledge bases that want no
        // finding for it register it under kF2.
        testsupport::WriteAll(RefFileFolder() + QStringLiteral("/stray.txt"), "stray");
        // The program's own: its work folder, with a copy on its way in.
        testsupport::WriteAll(
            RefFileFolder() + QStringLiteral("/.lorivex-work/1-0123456789abcdef.part"), "part");
    }
    void TearDown() override {
        platform::db::faults::Reset();
        RecordTest::TearDown();
    }

    // The file of this test in the file another tool made.
    void OpenElsewhere(const Kb& kb) {
        // Such a file accepts one Object_ID in several rows, which the test of repeated ids needs,
        // and RepairTest uses it as the file without indexes.
        const QString file = path(QStringLiteral("elsewhere.mdb"));
        testsupport::MakeKnowledgeBaseElsewhere(file,
                                                {{QStringLiteral("Main"), kb.main},
                                                 {QStringLiteral("RefDoc"), kb.refDoc},
                                                 {QStringLiteral("RefFile"), kb.refFile},
                                                 {QStringLiteral("Link"), kb.link},
                                                 {QStringLiteral("Category_ID"), kb.categoryId},
                                                 {QStringLiteral("Category"), kb.category}});
        ASSERT_TRUE(OpenDbFile(file));
    }

    // Waits for the window's check to end.
    frmCheck* Finish() {
        // Looks the window up anew on each call, so a test can call it again after a repair or a
        // change of file. qWaitFor keeps the event loop running, which lets the end of the check
        // reach the window, and gives up after 60 seconds with a failure. The window is returned
        // even then; null means there was none.
        auto* w = qobject_cast<frmCheck*>(ui::Forms::Find(QStringLiteral("frmCheck")));
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([w] { return !w->Checking(); }, 60000));
        return w;
    }
    // The check through the menu.
    frmCheck* CheckFromMenu() {
        form->mnuToolCheck->trigger();
        return Finish();
    }

    static QStringList Kinds(frmCheck* w) { return Rows(w->lsvKind, 1); }
    // The findings of the kind in that row of the kind list, as chosen there.
    static QStringList Items(frmCheck* w, int row) {
        // Choosing the row is what fills lsvItem, so this moves the current row of the window as a
        // side effect.
        w->lsvKind->SetCurrentRow(row);
        return Rows(w->lsvItem, 1);
    }
    static std::vector<Listed> Listing(frmCheck* w) {
        std::vector<Listed> out;
        const QStringList kinds = Kinds(w);
        for (int row = 0; row < kinds.size(); ++row) out.push_back({kinds[row], Items(w, row)});
        return out;
    }

    // Every table and the RefFile folder (hidden entries too), as stored.
    QStringList Everything() const {
        QStringList out;
        for (const char* table :
             {"Main", "RefDoc", "RefFile", "OpenApp", "Link", "Category_ID", "Category"}) {
            out << QString::fromLatin1(table);
            for (const QStringList& row : Stored(QString::fromLatin1(table))) out << row.join(u'|');
        }
        // Names only, one level deep: changed file contents or a file inside the work folder would
        // not show. Hidden is needed for names with a leading dot, and sorting by name keeps two
        // dumps comparable.
        QDir folder(RefFileFolder());
        out << folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        return out;
    }
};

bool operator==(const Listed& a, const Listed& b) {
    return a.kind == b.kind && a.items == b.items;
}
// GoogleTest calls this to print a Listed when a comparison fails; without it the output would be
// raw bytes.
void PrintTo(const Listed& l, std::ostream* os) {
    *os << l.kind.toStdString() << " {" << l.items.join(QStringLiteral("; ")).toStdString() << "}";
}

TEST_F(CheckTest, ListsEveryKindOfFaultWithItsCountAndTheItemsConcerned) {
    OpenKb(FaultyKb());
    frmCheck* w = CheckFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), QStringLiteral("データベースの検査"));
    // 14 is the sum of the counts in kFaultyFindings: 3 + 2 + 2 + 3 + 2 + 1 + 1. The Y
    // classification counts twice.
    EXPECT_EQ(w->lblResult->text(), QStringLiteral("問題が 14 件見つかりました。"));
    EXPECT_EQ(Listing(w), kFaultyFindings);
    EXPECT_EQ(w->pgbCheck->value(), w->pgbCheck->maximum());
    EXPECT_TRUE(w->cmdRepair->isEnabled());
    EXPECT_TRUE(responder.msgBoxes().empty());
}

TEST_F(CheckTest, ListsTheFilesWhoseTextTheIndexCouldNotRead) {
    // The reader finds the PDF unreadable and reads the text file.
    SetFileTextExtractor([](const QString& path, const std::atomic<bool>&) {
        platform::extract::Text text;
        text.outcome = platform::extract::Outcome::Unreadable;
        text.reason = QStringLiteral("暗号化された PDF");
        if (!path.endsWith(QLatin1String("stored.pdf")))
            text.outcome = platform::extract::Outcome::Read;
        return text;
    });
    Kb kb;
    kb.refFile = {{QStringLiteral("stored.pdf"), kF1, QStringLiteral("未入力")},
                  {QStringLiteral("stray.txt"), kF2, QStringLiteral("未入力")}};
    OpenKb(kb);
    // The texts are read in the background after opening. The check starts once that is over, or
    // it could miss an unreadable file not yet tried.
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->fileTexts.Idle(); }, 20000));
    frmCheck* w = CheckFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lblResult->text(), QStringLiteral("問題が 1 件見つかりました。"));
    EXPECT_EQ(Listing(w), (std::vector<Listed>{{QStringLiteral("内容を読み込めないファイル|1"),
                                                {QStringLiteral("stored.pdf|暗号化された PDF")}}}));
    EXPECT_FALSE(w->cmdRepair->isEnabled());
}

TEST_F(CheckTest, ListsRepeatedObjectIdsOfAFileMadeElsewhere) {
    Kb kb;
    // The ids repeat within one table (kM1 twice, kR1 three times) and across two (kM2 once in
    // each). Among the documents kM2 also has the wrong letter, so it appears under a second kind.
    kb.main = {{QStringLiteral("用語1"), kM1, QStringLiteral("定義1")},
               {QStringLiteral("用語1の写し"), kM1, QStringLiteral("定義1")},
               {QStringLiteral("用語2"), kM2, QStringLiteral("定義2")}};
    kb.refDoc = {{QStringLiteral("文献1"), kR1, QStringLiteral("本文")},
                 {QStringLiteral("文献1の写し"), kR1, QStringLiteral("本文")},
                 {QStringLiteral("もう一つ"), kR1, QStringLiteral("本文")},
                 // An Object_ID of a definition item in the documents' table.
                 {QStringLiteral("迷子"), kM2, QStringLiteral("本文")}};
    kb.refFile = {{QStringLiteral("stored.pdf"), kF1, QStringLiteral("未入力")},
                  {QStringLiteral("stray.txt"), kF2, QStringLiteral("未入力")}};
    OpenElsewhere(kb);
    frmCheck* w = CheckFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Listing(w), (std::vector<Listed>{
                              {QStringLiteral("重複した Object_ID|3"),
                               {QStringLiteral("M-240101-001|定義データ 2 件"),
                                QStringLiteral("R-240101-001|文献データ 3 件"),
                                QStringLiteral("M-240101-002|定義データ 1 件、文献データ 1 件")}},
                              {QStringLiteral("形式が不正な Object_ID|1"),
                               {QStringLiteral("M-240101-002|文献データ 迷子")}},
                          }));
    // Nothing points at nothing: there is nothing to repair.
    EXPECT_FALSE(w->cmdRepair->isEnabled());
}

TEST_F(CheckTest, ASoundKnowledgeBaseSaysSoPlainly) {
    Kb kb;
    kb.main = {{QStringLiteral("用語1"), kM1, QStringLiteral("定義1")},
               {QStringLiteral("用語2"), kM2, QStringLiteral("定義2")}};
    kb.refDoc = {{QStringLiteral("文献1"), kR1, QStringLiteral("本文")}};
    // Registers both files of SetUp. The part file in the work folder belongs to no item either,
    // yet must not be reported.
    kb.refFile = {{QStringLiteral("stored.pdf"), kF1, QStringLiteral("未入力")},
                  {QStringLiteral("stray.txt"), kF2, QStringLiteral("未入力")}};
    kb.link = kSoundLinks;
    kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")},
                     {QStringLiteral("A-B"), QStringLiteral("分類AB")}};
    kb.category = kSoundClassifications;
    OpenKb(kb);
    frmCheck* w = CheckFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lblResult->text(), QStringLiteral("問題は見つかりませんでした。"));
    EXPECT_TRUE(Kinds(w).isEmpty());
    EXPECT_TRUE(Rows(w->lsvItem, 1).isEmpty());
    EXPECT_FALSE(w->cmdRepair->isEnabled());
}

// The repair on both kinds of file: the one the program made compares
// through its indexes, the other has none.
class RepairTest : public CheckTest, public testing::WithParamInterface<bool> {
protected:
    void OpenFaulty() {
        if (GetParam())
            OpenElsewhere(FaultyKb());
        else
            OpenKb(FaultyKb());
    }
};

TEST_P(RepairTest, RemovesExactlyTheRowsThatPointAtNothingAfterOneQuestion) {
    OpenFaulty();
    frmCheck* w = CheckFromMenu();
    ASSERT_NE(w, nullptr);
    const QStringList before = Everything();
    // One answer for the question and one for the report that follows the deletion.
    responder.answerMsgBox(ui::mb::OK);
    responder.answerMsgBox(ui::mb::OK);
    w->cmdRepair->click();
    EXPECT_EQ(
        Boxes(),
        (QStringList{QStringLiteral("LORIVEX|参照先のないリンク 3 件と分類 3 件を削除しますか。"),
                     QStringLiteral("LORIVEX|リンク 3 件と分類 3 件を削除しました。")}));
    EXPECT_EQ(Stored(QStringLiteral("Link")), kSoundLinks);
    EXPECT_EQ(Stored(QStringLiteral("Category")), kSoundClassifications);
    // Items, categories and files as they were.
    QStringList expected = before;
    // The date part 990101 catches the three links and the rows under A and Y; the row
    // Z|M-240101-002 names an existing item and is caught by its category. What remains keeps its
    // order, so the lists can be compared as they are.
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const QString& line) {
                                      return line.contains(QStringLiteral("990101")) ||
                                             line.startsWith(QStringLiteral("Z|")) ||
                                             line.startsWith(QStringLiteral("Y|"));
                                  }),
                   expected.end());
    EXPECT_EQ(Everything(), expected);
    // The window checks again and lists what the repair leaves.
    w = Finish();
    // The four kinds that remain are bad ids and file faults, which the repair leaves alone, so
    // the button goes off although problems are still listed.
    std::vector<Listed> left(kFaultyFindings.begin() + 3, kFaultyFindings.end());
    EXPECT_EQ(Listing(w), left);
    EXPECT_FALSE(w->cmdRepair->isEnabled());
}

TEST_P(RepairTest, CancelledOrFailedHalfWayChangesNothing) {
    OpenFaulty();
    frmCheck* w = CheckFromMenu();
    ASSERT_NE(w, nullptr);
    const QStringList before = Everything();
    responder.answerMsgBox(ui::mb::Cancel);
    w->cmdRepair->click();
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(Boxes().size(), 1u);

    // The deletions of one transaction: a full disk at the fourth write
    // (after BEGIN and two deletions) leaves every row.
    responder.clearRecords();
    responder.answerMsgBox(ui::mb::OK);
    responder.answerMsgBox(ui::mb::OK);  // the failure report
    // Armed right before the click, so that the count covers the writes of the repair alone.
    platform::db::faults::FailWrite(4, SQLITE_FULL);
    w->cmdRepair->click();
    platform::db::faults::Reset();
    EXPECT_EQ(Everything(), before);
    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes.back().title, kFailure);
}

INSTANTIATE_TEST_SUITE_P(Files, RepairTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "MadeElsewhere" : "MadeByTheProgram";
                         });

TEST_F(CheckTest, ARepairAfterAnotherInstanceChangedTheFileChecksAgainFirst) {
    OpenKb(FaultyKb());
    frmCheck* w = CheckFromMenu();
    ASSERT_NE(w, nullptr);
    // Another instance stores the item a link named.
    {
        sqlite3* db = nullptr;
        // A connection of its own, past the program's, plays the other instance. The statement
        // commits by itself, so the change is in the file before the repair is clicked.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(gdbData->path()).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "INSERT INTO Main VALUES ('戻った', 'M-990101-001', '定義')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const auto links = Stored(QStringLiteral("Link"));
    // One answer, for the notice; no question about deletion comes, because the findings on which
    // it would rest are out of date.
    responder.answerMsgBox(ui::mb::OK);
    w->cmdRepair->click();
    EXPECT_EQ(
        Boxes(),
        QStringList{kAudit + QStringLiteral(
                                 "|検査の後にデータベースが変更されました。もう一度検査します。")});
    EXPECT_EQ(Stored(QStringLiteral("Link")), links);
    w = Finish();
    // The link from kM1 to kGone1 has its item now, so 3 becomes 2. A repair from the old findings
    // would have deleted a valid link.
    EXPECT_EQ(Kinds(w).first(), QStringLiteral("存在しないデータへのリンク|2"));
}

TEST_F(CheckTest, FindingsOfAKnowledgeBaseReplacedMeanwhileAreDropped) {
    OpenKb(FaultyKb());
    form->mnuToolCheck->trigger();
    auto* w = qobject_cast<frmCheck*>(ui::Forms::Find(QStringLiteral("frmCheck")));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Checking());
    EXPECT_EQ(w->lblResult->text(), QStringLiteral("検査中です。"));
    // Another file opened before the first check's findings came back.
    Kb sound;
    // This one is without faults and registers both files of SetUp, so a line in the list could
    // only come from the first file.
    sound.main = {{QStringLiteral("用語1"), kM1, QStringLiteral("定義1")}};
    sound.refFile = {{QStringLiteral("stored.pdf"), kF1, QStringLiteral("未入力")},
                     {QStringLiteral("stray.txt"), kF2, QStringLiteral("未入力")}};
    OpenKb(sound, QStringLiteral("other.mdb"));
    w = Finish();
    EXPECT_EQ(w->lblResult->text(), QStringLiteral("問題は見つかりませんでした。"));
    EXPECT_TRUE(Kinds(w).isEmpty());
}

// Random bytes over one page of the file, the program's own connection
// still holding it open.
void Damage(const QString& file, int page, int from) {
    // SQLite numbers pages from 1, so page 12 starts at byte 11 * 4096 = 45056. The noise begins
    // at the given offset after that and stops at the end of the page, which leaves the neighbours
    // whole.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    constexpr int kPageSize = 4096;
    QByteArray noise(kPageSize - from, Qt::Uninitialized);
    // Seeded by the page, so each run writes the same bytes and a failure can be repeated.
    QRandomGenerator random(page);
    for (char& c : noise) c = char(random.bounded(256));
    ASSERT_TRUE(f.seek(qint64(page - 1) * kPageSize + from));
    ASSERT_EQ(f.write(noise), noise.size());
}

TEST_F(CheckTest, ADamagedFileIsListedAsDamagedAndNotRepaired) {
    struct Case {
        const char* where;
        int page;  // 0: the middle one
        // First byte overwritten within the page. 100 on page 1 keeps SQLite's file header, which
        // is 100 bytes long.
        int from;
    };
    // A page of a table; the schema on the first page, its header kept.
    for (const Case& c : {Case{"a table's page", 0, 0}, Case{"the schema's page", 1, 100}}) {
        SCOPED_TRACE(c.where);
        Kb kb;
        // 300 definitions of 100 characters, each 3 bytes in UTF-8, come to about 90,000 bytes or
        // 22 pages of 4096, enough for the guard below. Padding the numbers to 001 to 300 keeps
        // the ids of proper form.
        for (int i = 1; i <= 300; ++i)
            kb.main.push_back({QStringLiteral("用語%1").arg(i),
                               QStringLiteral("M-240101-%1").arg(i, 3, 10, QLatin1Char('0')),
                               QString(100, u'あ')});
        const QString file = QStringLiteral("damaged%1.mdb").arg(c.page);
        OpenKb(kb, file);
        const int pages = int(QFileInfo(path(file)).size() / 4096);
        ASSERT_GT(pages, 20);
        Damage(path(file), c.page ? c.page : pages / 2, c.from);
        frmCheck* w = CheckFromMenu();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->lblResult->text(), QStringLiteral("データベースファイルが破損しています。"
                                                       "バックアップからの復元をお勧めします。"));
        const QStringList kinds = Kinds(w);
        // Damage is the only kind listed: stored.pdf and stray.txt belong to no item here, yet are
        // not reported beside it.
        ASSERT_EQ(kinds.size(), 1);
        EXPECT_TRUE(kinds[0].startsWith(QStringLiteral("データベースファイルの破損|")));
        const QStringList items = Items(w, 0);
        ASSERT_FALSE(items.isEmpty());
        for (const QString& item : items)
            EXPECT_TRUE(item.startsWith(file + u'|')) << item.toStdString();
        EXPECT_FALSE(w->cmdRepair->isEnabled());
        EXPECT_TRUE(responder.msgBoxes().empty());
        // Closed so that the next case does not find this window and its findings.
        w->Unload();
    }
}

TEST_F(CheckTest, TheConsolesCheckOpensTheWindow) {
    OpenKb(FaultyKb());
    ExecuteSystemCommand(*form, QStringLiteral("CHECK"));
    frmCheck* w = Finish();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Kinds(w).size(), int(kFaultyFindings.size()));
}

}  // namespace
