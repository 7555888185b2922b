// The full-text search window: opening it from the main window, its
// refusals, the criteria it searches with and the hits it lists in the data
// selection window.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>

#include "app/globals.h"
#include "db/dbfile.h"
#include "docfiles.h"
#include "filetext/filetext.h"
#include "filetext/reading.h"
#include "platform/db/criteria.h"
#include "platform/db/database.h"
#include "platform/db/engine.h"
#include "platform/extract/extract.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/pump.h"
#include "records/frmDataSelect.h"
#include "records/recordwindow.h"
#include "search/frmFind.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;
using testsupport::Rows;

namespace {

// Boxes() gives each message box as title, bar, text. The two refusals are written out in that
// form; the not-found text is joined to the title of the kind that reports it, as in kMainTitle +
// u'|' + kNotFound.
const QString kNotFound = QStringLiteral("指定されたデータが見つかりませんでした。");
const QString kNoKind =
    QStringLiteral("LORIVEX システム監査部|検索するデータの種別が選択されていません。");
const QString kNoText =
    QStringLiteral("LORIVEX システム監査部|検索する文字列が入力されていません。");
const QString kMainTitle = QStringLiteral("LORIVEX 定義データ管理部");
const QString kRefDocTitle = QStringLiteral("LORIVEX 文献データ管理部");
const QString kRefFileTitle = QStringLiteral("LORIVEX ファイルデータ管理部");

// Looks the window up afresh on every call and gives null when none is open, so a case can ask
// again after an unload or a close instead of trusting an old pointer.
frmDataSelect* Results() {
    return qobject_cast<frmDataSelect*>(ui::Forms::Find(QStringLiteral("frmDataSelect")));
}

frmFind* FindWindow() {
    return qobject_cast<frmFind*>(ui::Forms::Find(QStringLiteral("frmFind")));
}

// The Object_IDs listed, sorted, so that a case names them in any order.
QStringList ListedIds() {
    // Column 2 of a row is its Object_ID. Repeated hits are kept, so the list also tells how often
    // an item was added. An absent window gives an empty list just as an empty window does; cases
    // that must tell them apart check Results() as well.
    QStringList ids;
    if (frmDataSelect* s = Results())
        for (int i = 0; i < s->lsvData->Count(); ++i) ids << s->lsvData->SubItem(i, 2);
    ids.sort();
    return ids;
}

class FindTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        // The items are chosen for the matching cases: full-width ＡＢＣ here against half-width abc
        // in kR2, and a quote in the names of kM2 and kF2. 設計 occurs in kR1 alone, so a search for
        // it with all kinds ticked gives one hit and two not-found boxes.
        kb.main = {{QStringLiteral("カタログ"), kM1, QStringLiteral("商品の一覧")},
                   {QStringLiteral("O'Brien"), kM2, QStringLiteral("人名")},
                   {QStringLiteral("用語"), kM3, QStringLiteral("ＡＢＣの説明")}};
        kb.refDoc = {{QStringLiteral("設計書"), kR1, QStringLiteral("画面の設計")},
                     {QStringLiteral("議事録"), kR2, QStringLiteral("abc 会議")},
                     {QStringLiteral("手順"), kR3, QStringLiteral("ステップ")}};
        kb.refFile = {{QStringLiteral("a.pdf"), kF1, QStringLiteral("未入力")},
                      {QStringLiteral("b'.txt"), kF2, QStringLiteral("未入力")}};
        OpenKb(kb);
        form->mnuFindName->trigger();
        find = FindWindow();
        // A fatal failure in SetUp keeps the test body from running, so the cases use find without
        // checking it again.
        ASSERT_NE(find, nullptr);
    }
    // Searches for text with the kinds ticked as they are.
    void Search(const QString& text) {
        // The click runs the whole search before it returns, message boxes included. Answers for
        // expected boxes must therefore be queued before this is called.
        find->txtFind->setText(text);
        find->cmdFind->click();
    }
    // Not owned by the fixture. Once a case has closed the window it asks FindWindow() and leaves
    // this pointer alone.
    frmFind* find = nullptr;
};

TEST_F(FindTest, TheMenuShowsTheWindowModelessAndBringsAnOpenOneForwardWithItsContents) {
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(find->isModal());
    EXPECT_EQ(find->Caption(), QStringLiteral("全文検索画面"));
    EXPECT_EQ(find->lblFind->text(), QStringLiteral("検索文字列 ："));
    EXPECT_EQ(find->lblFind->buddy(), find->txtFind);
    EXPECT_TRUE(find->txtFind->text().isEmpty());
    const std::vector<std::pair<QCheckBox*, QString>> boxes{
        {find->chkMain, QStringLiteral("定義データ(&M)")},
        {find->chkRefDoc, QStringLiteral("文献データ(&R)")},
        {find->chkRefFile, QStringLiteral("ファイルデータ(&F) ")}};
    for (const auto& [box, caption] : boxes) {
        EXPECT_EQ(box->text(), caption);
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_TRUE(box->focusPolicy() & Qt::TabFocus) << box->objectName().toStdString();
    }
    // The options after the kinds, cleared with the default settings.
    const std::vector<std::pair<QCheckBox*, QString>> options{
        {find->chkFileText, QStringLiteral("ファイルの内容(&T)")},
        {find->chkInCategory, QStringLiteral("選択中のカテゴリ内(&G)")},
        {find->chkKana, QStringLiteral("ひらがなとカタカナを区別しない(&K)")}};
    for (const auto& [box, caption] : options) {
        EXPECT_EQ(box->text(), caption);
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_TRUE(box->focusPolicy() & Qt::TabFocus) << box->objectName().toStdString();
    }
    EXPECT_EQ(find->cmdFind->text(), QStringLiteral("検索(&S)"));
    EXPECT_TRUE(find->cmdFind->isDefault());
    // Tab goes from the text through the kinds and the options to the button.
    EXPECT_EQ(find->txtFind->nextInFocusChain(), find->chkMain);
    EXPECT_EQ(find->chkMain->nextInFocusChain(), find->chkRefDoc);
    EXPECT_EQ(find->chkRefDoc->nextInFocusChain(), find->chkRefFile);
    EXPECT_EQ(find->chkRefFile->nextInFocusChain(), find->chkFileText);
    EXPECT_EQ(find->chkFileText->nextInFocusChain(), find->chkInCategory);
    EXPECT_EQ(find->chkInCategory->nextInFocusChain(), find->chkKana);
    EXPECT_EQ(find->chkKana->nextInFocusChain(), find->cmdFind);
    // No two controls share a mnemonic, and every box lies inside the window
    // apart from the others.
    QSet<QChar> mnemonics;
    for (QAbstractButton* b : find->findChildren<QAbstractButton*>()) {
        const qsizetype amp = b->text().indexOf(u'&');
        ASSERT_GE(amp, 0) << b->objectName().toStdString();
        EXPECT_FALSE(mnemonics.contains(b->text()[amp + 1].toUpper()))
            << b->objectName().toStdString();
        mnemonics.insert(b->text()[amp + 1].toUpper());
        EXPECT_TRUE(find->rect().contains(b->geometry())) << b->objectName().toStdString();
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
        for (QAbstractButton* other : find->findChildren<QAbstractButton*>()) {
            if (other == b) continue;
            EXPECT_FALSE(b->geometry().intersects(other->geometry()))
                << b->objectName().toStdString() << " " << other->objectName().toStdString();
        }
    }
    for (const char* name : {"lblFind", "txtFind", "chkMain", "chkRefDoc", "chkRefFile", "cmdFind"})
        EXPECT_NE(find->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;

    find->txtFind->setText(QStringLiteral("設計"));
    find->chkRefFile->setChecked(false);
    form->mnuFindName->trigger();
    EXPECT_EQ(FindWindow(), find);
    EXPECT_EQ(find->txtFind->text(), QStringLiteral("設計"));
    EXPECT_FALSE(find->chkRefFile->isChecked());
    const auto windows = ui::Forms::All();
    EXPECT_EQ(
        std::count_if(windows.begin(), windows.end(),
                      [](ui::Form* f) { return f->className() == QStringLiteral("frmFind"); }),
        1);
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(FindTest, ARefusedSearchSaysWhyAndSearchesNothing) {
    struct Case {
        const char* what;
        bool ticked;
        QString text;
        QString box;
    };
    // The last case fixes the order of the checks: with neither a kind nor a text, the missing
    // kind is reported, and it is the sole box.
    const std::vector<Case> cases{
        {"no kind", false, QStringLiteral("abc"), kNoKind},
        {"no text", true, QString(), kNoText},
        {"neither", false, QString(), kNoKind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the boxes of the previous case, so that Boxes() holds just the one raised by this
        // search.
        responder.clearRecords();
        for (QCheckBox* box : {find->chkMain, find->chkRefDoc, find->chkRefFile})
            box->setChecked(c.ticked);
        AnswerOk();
        Search(c.text);
        EXPECT_EQ(Boxes(), QStringList{c.box});
        // No hidden selection window is loaded just to carry the caption.
        EXPECT_EQ(Results(), nullptr);
    }

    // With results on the screen a refusal leaves them as they are.
    for (QCheckBox* box : {find->chkMain, find->chkRefDoc, find->chkRefFile}) box->setChecked(true);
    // Two answers, because 設計 is found among the documents and the other two kinds each report
    // that they have nothing.
    AnswerOk(2);
    Search(QStringLiteral("設計"));
    find->chkMain->setChecked(false);
    find->chkRefDoc->setChecked(false);
    find->chkRefFile->setChecked(false);
    AnswerOk();
    // The same text as before, so the missing ticks are the sole ground for refusal. Had the
    // search run, kR1 would be listed twice, since hits are added to an open result.
    Search(QStringLiteral("設計"));
    ASSERT_NE(Results(), nullptr);
    EXPECT_EQ(ListedIds(), QStringList{kR1});
    EXPECT_EQ(Results()->Caption(), QStringLiteral("検索結果"));
}

TEST_F(FindTest, ATextFoundNowhereOpensAnEmptyResultAndSaysSoPerKind) {
    AnswerOk(3);
    Search(QStringLiteral("見つからない"));
    // The boxes come in the order definitions, documents, files, one for each kind without a hit.
    EXPECT_EQ(Boxes(), (QStringList{kMainTitle + u'|' + kNotFound, kRefDocTitle + u'|' + kNotFound,
                                    kRefFileTitle + u'|' + kNotFound}));
    frmDataSelect* s = Results();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isVisible());
    EXPECT_FALSE(gblnLinkMode);
    EXPECT_EQ(s->lsvData->Count(), 0);
    EXPECT_EQ(s->Caption(), QStringLiteral("検索結果"));
    EXPECT_EQ(s->sbStatus->Text(1), QStringLiteral("表示モード"));
    EXPECT_EQ(s->sbStatus->Text(3), QStringLiteral("表示データ数：0"));
    // The search window stays for the next search.
    EXPECT_EQ(FindWindow(), find);
}

TEST_F(FindTest, HitsOfOneKindAreListedAndTheOtherKindsReportNone) {
    AnswerOk(2);
    Search(QStringLiteral("設計"));
    EXPECT_EQ(Boxes(),
              (QStringList{kMainTitle + u'|' + kNotFound, kRefFileTitle + u'|' + kNotFound}));
    frmDataSelect* s = Results();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Rows(s->lsvData), QStringList{QStringLiteral("設計書|文献|") + kR1});
    // The count is that of the list, not of the last kind searched (none).
    EXPECT_EQ(s->sbStatus->Text(3), QStringLiteral("表示データ数：1"));
}

// The hits open beside the search window, not under it, and take the focus
// on their first row; a search that finds nothing leaves the focus where it
// was, and the earlier hits where the user put them.
TEST_F(FindTest, TheHitsOpenBesideTheSearchWindowWithTheFocusOnTheFirstRow) {
    const QRect area = find->screen()->availableGeometry();
    find->move(area.topLeft());
    ASSERT_TRUE(QTest::qWaitForWindowActive(find));
    find->chkMain->setChecked(false);
    find->chkRefFile->setChecked(false);
    Search(QStringLiteral("設計"));
    frmDataSelect* s = Results();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->frameGeometry().intersects(find->frameGeometry()));
    EXPECT_TRUE(area.contains(s->frameGeometry()));
    EXPECT_TRUE(QTest::qWaitForWindowActive(s));
    EXPECT_EQ(QApplication::focusWidget(), s->lsvData);
    EXPECT_EQ(s->lsvData->CurrentRow(), 0);

    const QPoint moved = s->pos() + QPoint(0, 10);
    s->move(moved);
    find->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(find));
    find->txtFind->setFocus();
    AnswerOk(1);
    Search(QStringLiteral("見つからない"));
    EXPECT_EQ(s->pos(), moved);
    EXPECT_EQ(QApplication::focusWidget(), find->txtFind);
}

TEST_F(FindTest, OnlyTheTickedKindsAreSearched) {
    find->chkMain->setChecked(false);
    find->chkRefFile->setChecked(false);
    // This text tells both unticked kinds apart from searched ones: definitions would add kM3,
    // whose explanation has ＡＢＣ, and files would raise a not-found box.
    Search(QStringLiteral("abc"));
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(ListedIds(), QStringList{kR2});
    EXPECT_EQ(Results()->sbStatus->Text(3), QStringLiteral("表示データ数：1"));
}

// Name or explanation, anywhere, letter case and width ignored; a quote is
// a quote, "*" and "?" keep their meaning.
TEST_F(FindTest, TheTextIsFoundInNameOrExplanationAsTheEngineMatchesIt) {
    struct Case {
        QString text;
        QStringList ids;
    };
    // In ﾀﾛｸﾞ the last sound takes two half-width characters and still matches the single グ. The
    // text with OR is looked for as it stands and occurs nowhere. '*' needs two quotes in one
    // field, and no item has them; ?' needs one character before the quote, as in O' and b'.
    const std::vector<Case> cases{
        {QStringLiteral("カタログ"), {kM1}},
        {QStringLiteral("ﾀﾛｸﾞ"), {kM1}},
        {QStringLiteral("一覧"), {kM1}},
        {QStringLiteral("abc"), {kM3, kR2}},
        {QStringLiteral("ABC"), {kM3, kR2}},
        {QStringLiteral("入力"), {kF1, kF2}},
        {QStringLiteral("未入力"), {kF1, kF2}},
        {QStringLiteral("'"), {kM2, kF2}},
        {QStringLiteral("O'Brien"), {kM2}},
        {QStringLiteral("o'b"), {kM2}},
        {QStringLiteral("' OR Name Like '*"), {}},
        {QStringLiteral("'*'"), {}},
        {QStringLiteral("a*c"), {kM3, kR2}},
        {QStringLiteral("?'"), {kM2, kF2}},
        {QStringLiteral("*"), {kM1, kM2, kM3, kR1, kR2, kR3, kF1, kF2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        responder.clearRecords();
        QStringList expectedBoxes;
        const std::vector<std::pair<QChar, QString>> kinds{
            {u'M', kMainTitle}, {u'R', kRefDocTitle}, {u'F', kRefFileTitle}};
        // The boxes expected follow from the ids: a kind reports nothing found when no expected id
        // starts with its letter. For abc the ids are kM3 and kR2, so just the file kind reports;
        // for * no kind does.
        for (const auto& [letter, title] : kinds)
            if (std::none_of(c.ids.begin(), c.ids.end(),
                             [letter](const QString& id) { return id.startsWith(letter); }))
                expectedBoxes << title + u'|' + kNotFound;
        AnswerOk(int(expectedBoxes.size()));
        Search(c.text);
        EXPECT_EQ(Boxes(), expectedBoxes);
        QStringList expected = c.ids;
        // ListedIds() sorts, so the expected ids must be sorted as well; the table above writes
        // them by kind, with files last.
        expected.sort();
        EXPECT_EQ(ListedIds(), expected);
        ASSERT_NE(Results(), nullptr);
        // An open result keeps its rows and the next search adds to them, so each case has to
        // start without one.
        Results()->Unload();
    }
}

TEST_F(FindTest, ASecondSearchAddsItsHitsToTheOpenResult) {
    find->chkMain->setChecked(false);
    find->chkRefFile->setChecked(false);
    Search(QStringLiteral("設計"));
    frmDataSelect* s = Results();
    ASSERT_NE(s, nullptr);
    // The ticks are swapped so that the second search touches files alone. Both files have 未入力 as
    // explanation, so 入力 finds the two and no box appears.
    find->chkRefDoc->setChecked(false);
    find->chkRefFile->setChecked(true);
    Search(QStringLiteral("入力"));
    EXPECT_EQ(Results(), s);
    // The later hits stand before the earlier one: rows are not kept in the order in which they
    // were found.
    EXPECT_EQ(Rows(s->lsvData), (QStringList{QStringLiteral("a.pdf|FILE|") + kF1,
                                             QStringLiteral("b'.txt|FILE|") + kF2,
                                             QStringLiteral("設計書|文献|") + kR1}));
    // The earlier search's hit counts too: it is still listed.
    EXPECT_EQ(s->sbStatus->Text(3), QStringLiteral("表示データ数：3"));
    EXPECT_EQ(s->Caption(), QStringLiteral("検索結果"));
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(FindTest, EnterSearchesFromAnyControlAndEscInTheTextCloses) {
    find->chkMain->setChecked(false);
    find->chkRefFile->setChecked(false);
    find->txtFind->setText(QStringLiteral("設計"));
    // Qt has separate codes for the main Return key and the keypad Enter key; the case uses both.
    QTest::keyClick(find->txtFind, Qt::Key_Return);
    EXPECT_EQ(ListedIds(), QStringList{kR1});
    // From a kind box and from the button itself: one search per press.
    QTest::keyClick(find->chkRefDoc, Qt::Key_Return);
    // A repeated hit is listed again, not merged, so the number of kR1 entries equals the number
    // of searches run. A press that searched twice would show as an extra entry.
    EXPECT_EQ(ListedIds(), (QStringList{kR1, kR1}));
    QTest::keyClick(find->cmdFind, Qt::Key_Enter);
    EXPECT_EQ(ListedIds(), (QStringList{kR1, kR1, kR1}));
    EXPECT_TRUE(Boxes().isEmpty());

    QTest::keyClick(find->txtFind, Qt::Key_Escape);
    EXPECT_EQ(FindWindow(), nullptr);
    // The results stay.
    EXPECT_NE(Results(), nullptr);
}

TEST_F(FindTest, AFailingKindIsReportedOnceAndTheOtherKindsAreStillSearched) {
    // A table without the searched fields makes the filter fail.
    grsRefDoc = gdbData->OpenRecordset(QStringLiteral("Link"));
    // One answer is enough: a quote is found in kM2 and kF2, so neither of the other kinds adds a
    // not-found box to the error.
    AnswerOk();
    Search(QStringLiteral("'"));
    const QStringList boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1);
    // Only the start is compared, up to the location; the details that follow it are left open.
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral(
        "LORIVEX 障害対策部|対処不能なエラーが発生しました。\r\nLOCATION : GetFilterResult\r\n")))
        << boxes[0].toStdString();
    EXPECT_EQ(ListedIds(), (QStringList{kF2, kM2}));
}

// A file made by another tool: plain TEXT columns, no unique Object_ID. A
// hit is named as the look-up by its Object_ID names it: after the first
// row holding it, from the table of its kind letter, "不明" when none does.
TEST_F(FindTest, HitsOfAFileMadeElsewhereAreNamedAsTheirObjectIdNamesThem) {
    const QString file = path(QStringLiteral("elsewhere.mdb"));
    {
        // The inner block ends the use of this connection before OpenDbFile opens the same file.
        auto db = platform::db::Database::Create(file, QString());
        for (const char* table : {"Main", "RefDoc", "RefFile"})
            db->Execute(QStringLiteral("CREATE TABLE %1 (Name TEXT, Object_ID TEXT, Explanation "
                                       "TEXT)")
                            .arg(QLatin1String(table)));
        db->Execute(QStringLiteral("CREATE TABLE OpenApp (AppName TEXT, Path TEXT)"));
        db->Execute(QStringLiteral("CREATE TABLE Link (Link_Object_ID TEXT, Object_ID TEXT)"));
        db->Execute(QStringLiteral("CREATE TABLE Category_ID (Category_ID TEXT, Name TEXT)"));
        db->Execute(QStringLiteral("CREATE TABLE Category (Category_ID TEXT, Object_ID TEXT)"));
        // Searching 語句 hits four Main rows and one RefDoc row. 改版 is listed as 初版, the first row
        // with kM1, although 初版 itself does not match. 迷子 holds kR1, so its name comes from
        // RefDoc: 文献名. 孤児 holds kF1, but RefFile has kF2 alone, so it becomes 不明.
        const std::vector<std::pair<QString, QStringList>> rows{
            {QStringLiteral("Main"), {QStringLiteral("初版"), kM1, QStringLiteral("なし")}},
            {QStringLiteral("Main"), {QStringLiteral("改版"), kM1, QStringLiteral("語句")}},
            {QStringLiteral("Main"), {QStringLiteral("単独"), kM2, QStringLiteral("語句")}},
            {QStringLiteral("Main"), {QStringLiteral("迷子"), kR1, QStringLiteral("語句")}},
            {QStringLiteral("Main"), {QStringLiteral("孤児"), kF1, QStringLiteral("語句")}},
            {QStringLiteral("RefDoc"), {QStringLiteral("文献名"), kR1, QStringLiteral("本文")}},
            {QStringLiteral("RefDoc"), {QStringLiteral("語句集"), kR2, QStringLiteral("本文")}},
            {QStringLiteral("RefFile"), {QStringLiteral("x.pdf"), kF2, QStringLiteral("未入力")}},
        };
        for (const auto& [table, values] : rows) {
            auto rs = db->OpenRecordset(table);
            rs->AddNew();
            // Values are set by position, so each row above must follow the column order Name,
            // Object_ID, Explanation.
            for (int i = 0; i < values.size(); ++i) rs->SetValue(i, values[i]);
            rs->Update();
        }
    }
    ASSERT_TRUE(OpenDbFile(file));
    AnswerOk();
    Search(QStringLiteral("語句"));
    EXPECT_EQ(Boxes(), QStringList{kRefFileTitle + u'|' + kNotFound});
    ASSERT_NE(Results(), nullptr);
    // 語句集 comes first although Main is searched before RefDoc, so this is not the order of
    // finding. Nor is it code point order, which would put 不明 first.
    EXPECT_EQ(Rows(Results()->lsvData),
              (QStringList{QStringLiteral("語句集|文献|") + kR2, QStringLiteral("初版|定義|") + kM1,
                           QStringLiteral("単独|定義|") + kM2,
                           QStringLiteral("不明|FILE|") + kF1,  // no file item holds it
                           QStringLiteral("文献名|文献|") + kR1}));
    EXPECT_EQ(Results()->sbStatus->Text(3), QStringLiteral("表示データ数：5"));
}

// While another connection holds the file's write lock the scan waits, and
// the windows go on answering: the find button is disabled, the main
// window's status panel shows the progress, and a close of the search window
// stops the search and closes it once the search has returned.
class FindWhileLockedTest : public FindTest {
protected:
    void SetUp() override {
        FindTest::SetUp();
        // A second connection to the file that the fixture has open. The lock is taken after the
        // base SetUp, which still has to fill the file and open the window.
        m_other = platform::db::Database::Open(path(QStringLiteral("kb.mdb")));
        platform::db::detail::ExecuteOnce(m_other->handle(), QStringLiteral("BEGIN EXCLUSIVE"));
        m_poll.setInterval(20);
        m_clock.start();
    }
    // Runs `during` every 20 ms while the search runs; the lock is released
    // when it returns true (or after 5 s).
    void SearchWhile(const QString& text, std::function<bool()> during) {
        // The timer can fire only if the search lets events through while it waits, and that is
        // what is being tested. The clock has run since SetUp, so the 5 s are counted from there.
        // `during` is copied into the connection, but what it captures by reference must outlive
        // the search.
        QObject::connect(&m_poll, &QTimer::timeout, [this, during] {
            if (!during() && m_clock.elapsed() < 5000) return;
            // Stopped before the lock is released, so that `during` is not run again and the check
            // after the search finds the timer inactive.
            m_poll.stop();
            platform::db::detail::ExecuteOnce(m_other->handle(), QStringLiteral("ROLLBACK"));
        });
        m_poll.start();
        Search(text);
        EXPECT_FALSE(m_poll.isActive()) << "the windows did not answer during the search";
    }
    // Must live as long as the lock is needed, since the open transaction belongs to this
    // connection.
    std::shared_ptr<platform::db::Database> m_other;
    QTimer m_poll;
    QElapsedTimer m_clock;
};

TEST_F(FindWhileLockedTest, TheWindowsAnswerAndShowTheProgress) {
    const QString before = form->sbStatus->Text(1);
    bool disabled = true;
    QString progress;
    find->chkMain->setChecked(false);
    find->chkRefFile->setChecked(false);
    SearchWhile(QStringLiteral("設計"), [&] {
        // Gathered over all polls: a single one that finds the button enabled makes it false for
        // good.
        disabled = disabled && !find->cmdFind->isEnabled();
        progress = form->sbStatus->Text(1);
        // The lock is held until the panel's text changes, then released so that the search can
        // finish. The progress seen is 0% because the scan cannot get ahead before that.
        return progress != before;
    });
    EXPECT_TRUE(disabled);
    EXPECT_EQ(progress, QStringLiteral("全文検索中です。 (0%)"));
    EXPECT_EQ(form->sbStatus->Text(1), before);
    EXPECT_TRUE(find->cmdFind->isEnabled());
    ASSERT_NE(Results(), nullptr);
    EXPECT_EQ(Rows(Results()->lsvData), QStringList{QStringLiteral("設計書|文献|") + kR1});
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(FindWhileLockedTest, ClosingTheWindowStopsTheSearch) {
    bool stayed = false;
    SearchWhile(QStringLiteral("設計"), [&] {
        QTest::keyClick(find->txtFind, Qt::Key_Escape);
        // Read right after the key press, while the search is still running: the close must be put
        // off, not carried out under it. Starting from false, this also fails if no poll took
        // place.
        stayed = FindWindow() == find;
        return true;
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(FindWindow(), nullptr);
    // All kinds are still ticked here, so a search that ran to its end would have listed kR1 and
    // raised two not-found boxes. No window and no box show that it stopped.
    EXPECT_EQ(Results(), nullptr);
    EXPECT_TRUE(Boxes().isEmpty());
}

// The search is one command: whatever comes in while it waits for a locked
// file (a menu item chosen, a key, a drop, the console key, a posted call,
// an action of assistive technology) starts nothing inside it. A command
// that was asked for runs once the search has listed its hits; the window
// system's input to another window is ignored meanwhile, as under a modal
// window.
class OneCommandAtATimeTest : public FindWhileLockedTest {
protected:
    void SetUp() override {
        FindWhileLockedTest::SetUp();
        platform::db::detail::ExecuteOnce(m_other->handle(), QStringLiteral("ROLLBACK"));
        // The main list shows the definitions, カタログ current.
        SelectNode(QStringLiteral("M_DIV"));
        form->SetDataList();
        QCoreApplication::processEvents();
        for (int row = 0; row < form->lsvData->Count(); ++row)
            if (form->lsvData->Text(row) == QStringLiteral("カタログ")) {
                form->lsvData->SetSelected(row, true);
                form->lsvData->SetCurrentRow(row);
            }
        find->chkRefDoc->setChecked(false);
        find->chkRefFile->setChecked(false);
    }
    // Searches for カタログ while another connection holds the write lock;
    // `during` comes in at the search's first wait, then the lock goes.
    // Gives what the responder recorded meanwhile.
    QStringList SearchWhileDuring(const std::function<void()>& during) {
        platform::db::detail::ExecuteOnce(m_other->handle(), QStringLiteral("BEGIN EXCLUSIVE"));
        QStringList inside;
        bool searching = false;
        QTimer poll;
        poll.setSingleShot(true);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            searching = !find->cmdFind->isEnabled();
            const auto before = responder.records().size();
            during();
            for (auto i = before; i < responder.records().size(); ++i)
                inside << responder.records()[i].text;
            platform::db::detail::ExecuteOnce(m_other->handle(), QStringLiteral("ROLLBACK"));
        });
        poll.start(20);
        Search(QStringLiteral("カタログ"));
        EXPECT_TRUE(searching) << "the action came after the search";
        return inside;
    }
    QStringList Records() const {
        QStringList texts;
        for (const auto& record : responder.records()) texts << record.text;
        return texts;
    }
};

const QString kDeleteQuestion = QStringLiteral("<カタログ> を削除しますか。");

TEST_F(OneCommandAtATimeTest, NothingThatComesInDuringTheSearchRunsInsideIt) {
    QMimeData dropped;
    dropped.setText(kM2);
    struct Case {
        const char* what;
        std::function<void()> during;
        QStringList afterwards;  // the boxes of the command it asked for
        std::function<void()> answer;
    };
    auto cancel = [&] { responder.answerMsgBox(ui::mb::Cancel); };
    auto ok = [&] { responder.answerMsgBox(ui::mb::OK); };
    const std::vector<Case> cases{
        {"the menu item", [&] { form->mnuDataDelete->trigger(); }, {kDeleteQuestion}, cancel},
        {"a posted call",
         [&] {
             QMetaObject::invokeMethod(form->mnuDataDelete, &QAction::trigger,
                                       Qt::QueuedConnection);
             QCoreApplication::processEvents();
         },
         {kDeleteQuestion},
         cancel},
        {"assistive technology",
         [&] {
             QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(form->mnuData);
             for (int i = 0; menu && i < menu->childCount(); ++i)
                 if (QAccessibleInterface* item = menu->child(i);
                     item->text(QAccessible::Name).startsWith(QStringLiteral("データ削除")))
                     item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         },
         {kDeleteQuestion},
         cancel},
        {"a key posted to the list",
         [&] {
             QCoreApplication::postEvent(
                 form->lsvData, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
             QCoreApplication::processEvents();
         },
         {kDeleteQuestion},
         cancel},
        {"the console key posted to the tree",
         [&] {
             QCoreApplication::postEvent(
                 form->tvwCategory,
                 new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier));
             QCoreApplication::processEvents();
         },
         {QStringLiteral(
              "システムコマンドを入力してください。\r\n本画面は基本的にデバック用の画面です"
              "。公開コマンドは CMDLIST で表示できます。"),
          QStringLiteral("入力されたコマンドは無効です。")},
         [&] {
             responder.answerInputBox(QString());
             ok();
         }},
        {"a drop on the tree",
         [&] {
             auto* tree = form->tvwCategory;
             const QPoint onNode =
                 tree->visualItemRect(tree->item(QStringLiteral("M_DIV"))).center();
             QDragEnterEvent enter(onNode, Qt::CopyAction, &dropped, Qt::LeftButton, {});
             QApplication::sendEvent(tree->viewport(), &enter);
             QDropEvent drop(QPointF(onNode), Qt::CopyAction, &dropped, Qt::LeftButton, {});
             QApplication::sendEvent(tree->viewport(), &drop);
         },
         {QStringLiteral("選択された項目はカテゴリではありません｡")},
         ok},
        {"the window system's Delete key",
         [&] { QTest::keyClick(form->lsvData, Qt::Key_Delete); },
         {},
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        responder.clearRecords();
        EXPECT_EQ(SearchWhileDuring(c.during), QStringList{});
        // The search listed its hit, from the file as it was, before the
        // command came to run.
        ASSERT_NE(Results(), nullptr);
        EXPECT_EQ(Rows(Results()->lsvData), QStringList{QStringLiteral("カタログ|定義|") + kM1});
        EXPECT_TRUE(responder.records().empty());
        // Then it runs.
        c.answer();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(Records(), c.afterwards);
        EXPECT_EQ(Stored(QStringLiteral("Main")).size(), 3u);
        Results()->Unload();
    }
}

// A call posted while a file opens (a queued call, an action that comes
// over D-Bus) runs no search inside the open's pumps: the search runs once
// the open has ended, in the file now open.
TEST_F(FindTest, ASearchPostedDuringAnOpenRunsAfterItInTheNewFile) {
    const std::chrono::milliseconds interval = ui::PaintInterval();
    ui::SetPaintInterval(std::chrono::milliseconds(0));  // the open pumps at every step
    const QString other = path(QStringLiteral("other.mdb"));
    testsupport::MakeKnowledgeBase(
        other, {{QStringLiteral("Main"), {{QStringLiteral("別物"), kM1, QStringLiteral("説明")}}}});
    find->chkRefDoc->setChecked(false);
    find->chkRefFile->setChecked(false);
    find->txtFind->setText(QStringLiteral("カタログ"));
    QMetaObject::invokeMethod(find->cmdFind, &QPushButton::click, Qt::QueuedConnection);
    const bool opened = OpenDbFile(other);
    ui::SetPaintInterval(interval);
    ASSERT_TRUE(opened);
    EXPECT_EQ(Results(), nullptr);
    EXPECT_TRUE(Boxes().isEmpty());

    AnswerOk();
    QCoreApplication::processEvents();
    EXPECT_EQ(Boxes(), QStringList{kMainTitle + u'|' + kNotFound});
    ASSERT_NE(Results(), nullptr);
    EXPECT_EQ(Results()->lsvData->Count(), 0);
}

// Another instance deletes an item while the search waits for its lock:
// the hits are those of the file after its commit.
TEST_F(FindWhileLockedTest, AnItemDeletedElsewhereDuringTheSearchIsNotListed) {
    find->chkRefDoc->setChecked(false);
    find->chkRefFile->setChecked(false);
    AnswerOk();
    SearchWhile(QStringLiteral("カタログ"), [&] {
        platform::db::detail::ExecuteOnce(
            m_other->handle(),
            QStringLiteral("DELETE FROM Main WHERE Object_ID = '") + kM1 + u'\'');
        platform::db::detail::ExecuteOnce(m_other->handle(), QStringLiteral("COMMIT"));
        platform::db::detail::ExecuteOnce(m_other->handle(), QStringLiteral("BEGIN"));
        return true;
    });
    EXPECT_EQ(Boxes(), QStringList{kMainTitle + u'|' + kNotFound});
    ASSERT_NE(Results(), nullptr);
    EXPECT_EQ(Results()->lsvData->Count(), 0);
}

}  // namespace

namespace {

// Each hit's row in the results with the place it was found at:
// "name|kind|Object_ID||place".
QStringList RowsWithPlaces() {
    return Results() ? Rows(Results()->lsvData, 4) : QStringList();
}

// Where each hit was found: in its name, else in its explanation, with about
// twenty characters on each side and "…" where the text was cut. The column
// comes with the first search's hits, after the columns the window has.
TEST_F(FindTest, EachHitShowsWhereItWasFoundInItsNameElseInItsExplanation) {
    const QString before = QString(30, u'あ');
    const QString after = QString(30, u'い');
    auto rs = gdbData->OpenRecordset(QStringLiteral("RefDoc"));
    rs->AddNew();
    rs->SetValue(0, QStringLiteral("長い文献"));
    rs->SetValue(1, QStringLiteral("R-240101-009"));
    rs->SetValue(2, before + QStringLiteral("設計") + after);
    rs->Update();
    find->chkMain->setChecked(false);
    find->chkRefFile->setChecked(false);
    Search(QStringLiteral("設計"));
    EXPECT_TRUE(Boxes().isEmpty());
    ASSERT_NE(Results(), nullptr);
    EXPECT_EQ(Results()->lsvData->listModel()->headers(),
              (QStringList{QStringLiteral("名称"), QStringLiteral("種別"), QStringLiteral("ＩＤ"),
                           QStringLiteral("下位分類"), QStringLiteral("該当箇所")}));
    EXPECT_EQ(RowsWithPlaces(),
              (QStringList{// In the name and in the explanation: the name's place.
                           QStringLiteral("設計書|文献|") + kR1 + QStringLiteral("||設計書"),
                           QStringLiteral("長い文献|文献|R-240101-009||…") + QString(20, u'あ') +
                               QStringLiteral("設計") + QString(20, u'い') + QStringLiteral("…")}));
}

// A record window opened from a hit is given what the hit's own search
// looked for, and how it folded: rows of two searches keep their own.
TEST_F(FindTest, AnItemOpenedFromTheResultsIsToldWhatItsSearchLookedFor) {
    find->chkRefFile->setChecked(false);
    AnswerOk();  // no document is named カタ
    Search(QStringLiteral("カタ"));
    ASSERT_NE(Results(), nullptr);
    QStringList told;
    Results()->showMatches = [&](RecordWindow& window, const QString& pattern,
                                 platform::db::FoldOptions fold) {
        told << window.ObjectID() + u'|' + pattern + (fold.kana ? QStringLiteral("|kana") : "");
    };
    find->chkKana->setChecked(true);
    AnswerOk();  // nor カタログ
    Search(QStringLiteral("ログ"));
    frmDataSelect* results = Results();
    ASSERT_EQ(results->lsvData->Count(), 2);
    // Both rows name カタログ: the first search's comes first.
    for (int row : {1, 0}) {
        results->lsvData->SetCurrentRow(row);
        results->cmdOK->click();
    }
    EXPECT_EQ(told,
              (QStringList{kM1 + QStringLiteral("|ログ|kana"), kM1 + QStringLiteral("|カタ")}));
    EXPECT_TRUE(results->isVisible());
}

// The text inside the stored files, through a stand-in for its index: a
// file item whose text holds the search text is a hit of the file kind,
// once, whether its box is ticked alone or with the file kind's; the file
// kind reports no hit only when neither found one.
TEST_F(FindTest, FileItemsWhoseTextHoldsTheSearchTextAreHitsOfTheFileKindOnce) {
    struct Case {
        const char* what;
        bool refFile;
        QString text;
        std::vector<FileTextHit> inFiles;
        QStringList rows;
        QStringList boxes;
    };
    const QString p12 = QStringLiteral("…契約の条項…");
    const std::vector<Case> cases{
        {"contents only",
         false,
         QStringLiteral("条項"),
         {{QStringLiteral("a.pdf"), 12, p12},
          {QStringLiteral("b'.txt"), 0, QStringLiteral("条項")}},
         {QStringLiteral("a.pdf|FILE|") + kF1 + QStringLiteral("||p.12: ") + p12,
          QStringLiteral("b'.txt|FILE|") + kF2 + QStringLiteral("||条項")},
         {kMainTitle + u'|' + kNotFound, kRefDocTitle + u'|' + kNotFound}},
        // Found by its name and by its text: once, at its name.
        {"name and contents",
         true,
         QStringLiteral("pdf"),
         {{QStringLiteral("a.pdf"), 3, QStringLiteral("pdf")}},
         {QStringLiteral("a.pdf|FILE|") + kF1 + QStringLiteral("||a.pdf")},
         {kMainTitle + u'|' + kNotFound, kRefDocTitle + u'|' + kNotFound}},
        // The file kind's box off: a name alone is no hit.
        {"a name is not contents",
         false,
         QStringLiteral("pdf"),
         {},
         {},
         {kMainTitle + u'|' + kNotFound, kRefDocTitle + u'|' + kNotFound,
          kRefFileTitle + u'|' + kNotFound}},
        // A stored file that no item names any more lists nothing.
        {"no item",
         false,
         QStringLiteral("孤立"),
         {{QStringLiteral("gone.pdf"), 0, QStringLiteral("孤立")}},
         {},
         {kMainTitle + u'|' + kNotFound, kRefDocTitle + u'|' + kNotFound,
          kRefFileTitle + u'|' + kNotFound}},
        {"contents and a name of another",
         true,
         QStringLiteral("b'"),
         {{QStringLiteral("a.pdf"), 0, QStringLiteral("…b'…")}},
         {QStringLiteral("a.pdf|FILE|") + kF1 + QStringLiteral("||…b'…"),
          QStringLiteral("b'.txt|FILE|") + kF2 + QStringLiteral("||b'.txt")},
         {kMainTitle + u'|' + kNotFound, kRefDocTitle + u'|' + kNotFound}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (Results()) Results()->UnloadWithoutHandler();
        responder.clearRecords();
        QStringList asked;
        find->findInFileTexts = [&](const QString& index, const QString& pattern,
                                    platform::db::FoldOptions fold, const std::atomic<bool>&) {
            asked << QFileInfo(index).fileName() + u'|' + pattern + (fold.kana ? "|kana" : "");
            return c.inFiles;
        };
        find->chkRefFile->setChecked(c.refFile);
        find->chkFileText->setChecked(true);
        AnswerOk(int(c.boxes.size()));
        Search(c.text);
        EXPECT_EQ(asked, QStringList{QStringLiteral("kb.lorivex-text|") + c.text});
        EXPECT_EQ(RowsWithPlaces(), c.rows);
        EXPECT_EQ(Boxes(), c.boxes);
    }
}

// The box of the stored files' text asks for a kind as the kinds' boxes do;
// cleared, the index is not asked.
TEST_F(FindTest, TheFileTextBoxCountsAsAKindAndIsAskedOnlyWhenTicked) {
    int asked = 0;
    find->findInFileTexts = [&](const QString&, const QString&, platform::db::FoldOptions,
                                const std::atomic<bool>&) {
        ++asked;
        return std::vector<FileTextHit>{};
    };
    for (QCheckBox* box : {find->chkMain, find->chkRefDoc, find->chkRefFile})
        box->setChecked(false);
    find->chkFileText->setChecked(true);
    AnswerOk();
    Search(QStringLiteral("語"));
    EXPECT_EQ(Boxes(), QStringList{kRefFileTitle + u'|' + kNotFound});
    EXPECT_EQ(asked, 1);
    find->chkFileText->setChecked(false);
    AnswerOk();
    Search(QStringLiteral("語"));
    EXPECT_EQ(Boxes().last(), kNoKind);
    find->chkRefFile->setChecked(true);
    AnswerOk();
    Search(QStringLiteral("語"));
    EXPECT_EQ(asked, 1);
}

// Ticked, the kana box reaches every part of the search: the criteria, the
// stored files' text and the record window opened from a hit.
TEST_F(FindTest, TheKanaBoxFoldsEveryPartOfTheSearch) {
    QStringList asked;
    find->findInFileTexts = [&](const QString&, const QString& pattern,
                                platform::db::FoldOptions fold, const std::atomic<bool>&) {
        asked << pattern + (fold.kana ? QStringLiteral("|kana") : QString());
        return std::vector<FileTextHit>{};
    };
    find->chkFileText->setChecked(true);
    find->chkKana->setChecked(true);
    AnswerOk(2);
    Search(QStringLiteral("カタログ"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("カタログ|kana")});
    EXPECT_EQ(ListedIds(), QStringList{kM1});
    // Hiragana finds katakana with the box, and not without it.
    Results()->UnloadWithoutHandler();
    AnswerOk(2);
    Search(QStringLiteral("かたろぐ"));
    EXPECT_EQ(ListedIds(), QStringList{kM1});
    find->chkKana->setChecked(false);
    Results()->UnloadWithoutHandler();
    AnswerOk(3);
    Search(QStringLiteral("かたろぐ"));
    EXPECT_EQ(ListedIds(), QStringList{});
}

// The stored files' text and the kana box are remembered, in the window and
// across runs (the settings file); the category box starts cleared each time.
TEST_F(FindTest, TheFileTextAndKanaBoxesAreRememberedAndTheCategoryBoxIsNot) {
    const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/lorivex/lorivex.conf");
    EXPECT_TRUE(QSettings(conf, QSettings::IniFormat).childKeys().isEmpty());
    EXPECT_FALSE(
        QSettings(conf, QSettings::IniFormat).contains(QStringLiteral("search/fileTexts")));
    find->chkFileText->setChecked(true);
    find->chkKana->setChecked(true);
    find->chkInCategory->setChecked(true);
    find->Unload();
    ASSERT_EQ(FindWindow(), nullptr);
    {
        QSettings settings(conf, QSettings::IniFormat);
        EXPECT_TRUE(settings.value(QStringLiteral("search/fileTexts")).toBool());
        EXPECT_TRUE(settings.value(QStringLiteral("search/ignoreKana")).toBool());
    }
    form->mnuFindName->trigger();
    find = FindWindow();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->chkFileText->isChecked());
    EXPECT_TRUE(find->chkKana->isChecked());
    EXPECT_FALSE(find->chkInCategory->isChecked());
    find->chkKana->setChecked(false);
    find->Unload();
    form->mnuFindName->trigger();
    find = FindWindow();
    EXPECT_TRUE(find->chkFileText->isChecked());
    EXPECT_FALSE(find->chkKana->isChecked());
}

// A search within the main window's selected tree node: a category with its
// sub-categories ("A" holds "A-B", not "AB"), or a fixed node, each as the
// main window lists its items. Every item below holds 鍵.
class FindInNodeTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        kb.main = {{QStringLiteral("鍵の用語"), kM1, QStringLiteral("説明")},
                   {QStringLiteral("鍵と未定義"), kM2, QStringLiteral("未定義")},
                   {QStringLiteral("用語"), kM3, QStringLiteral("鍵を開ける")}};
        kb.refDoc = {{QStringLiteral("鍵の文献"), kR1, QStringLiteral("本文")},
                     {QStringLiteral("文献"), kR2, QStringLiteral("鍵")}};
        kb.refFile = {{QStringLiteral("鍵.pdf"), kF1, QStringLiteral("未入力")},
                      {QStringLiteral("鍵2.txt"), kF2, QStringLiteral("未入力")}};
        kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")},
                         {QStringLiteral("A-B"), QStringLiteral("分類AB")},
                         {QStringLiteral("AB"), QStringLiteral("分類AB2")},
                         {QStringLiteral("C"), QStringLiteral("分類C")}};
        kb.category = {{QStringLiteral("A"), kM1},
                       {QStringLiteral("A-B"), kR1},
                       {QStringLiteral("A-B"), kM1},  // in A twice
                       {QStringLiteral("AB"), kF1},
                       {QStringLiteral("C"), kM3}};
        OpenKb(kb);
        form->mnuFindName->trigger();
        find = FindWindow();
        ASSERT_NE(find, nullptr);
    }
    frmFind* find = nullptr;
};

TEST_F(FindInNodeTest, TheHitsAreTheItemsOfTheSelectedNode) {
    struct Case {
        QString node;
        QStringList ids;
        QStringList notFound;  // titles
    };
    const std::vector<Case> cases{
        {QStringLiteral("DIV"), {kF1, kF2, kM1, kM2, kM3, kR1, kR2}, {}},
        {QStringLiteral("M_DIV"), {kM1, kM2, kM3}, {kRefDocTitle, kRefFileTitle}},
        {QStringLiteral("M_DIV_NOCATEGORY"), {kM2}, {kRefDocTitle, kRefFileTitle}},
        {QStringLiteral("M_DIV_NODIF"), {kM2}, {kRefDocTitle, kRefFileTitle}},
        {QStringLiteral("R_DIV"), {kR1, kR2}, {kMainTitle, kRefFileTitle}},
        {QStringLiteral("R_DIV_NOCATEGORY"), {kR2}, {kMainTitle, kRefFileTitle}},
        {QStringLiteral("F_DIV"), {kF1, kF2}, {kMainTitle, kRefDocTitle}},
        {QStringLiteral("F_DIV_NOCATEGORY"), {kF2}, {kMainTitle, kRefDocTitle}},
        {QStringLiteral("CATEGORY"), {}, {kMainTitle, kRefDocTitle, kRefFileTitle}},
        {QStringLiteral("A"), {kM1, kR1}, {kRefFileTitle}},
        {QStringLiteral("A-B"), {kM1, kR1}, {kRefFileTitle}},
        {QStringLiteral("AB"), {kF1}, {kMainTitle, kRefDocTitle}},
        {QStringLiteral("C"), {kM3}, {kRefDocTitle, kRefFileTitle}},
    };
    find->chkInCategory->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.toStdString());
        if (Results()) Results()->UnloadWithoutHandler();
        responder.clearRecords();
        SelectNode(c.node);
        AnswerOk(int(c.notFound.size()));
        find->txtFind->setText(QStringLiteral("鍵"));
        find->cmdFind->click();
        EXPECT_EQ(ListedIds(), c.ids);
        QStringList boxes;
        for (const QString& title : c.notFound) boxes << title + u'|' + kNotFound;
        EXPECT_EQ(Boxes(), boxes);
    }
    // Cleared, the same search finds every item whatever the node.
    if (Results()) Results()->UnloadWithoutHandler();
    find->chkInCategory->setChecked(false);
    find->cmdFind->click();
    EXPECT_EQ(ListedIds(), (QStringList{kF1, kF2, kM1, kM2, kM3, kR1, kR2}));
}

// The stored files' text is limited to the node too.
TEST_F(FindInNodeTest, FileItemsFoundByTheirTextAreLimitedToTheNode) {
    find->findInFileTexts = [](const QString&, const QString&, platform::db::FoldOptions,
                               const std::atomic<bool>&) {
        return std::vector<FileTextHit>{{QStringLiteral("鍵.pdf"), 0, QStringLiteral("本文")},
                                        {QStringLiteral("鍵2.txt"), 0, QStringLiteral("本文")}};
    };
    for (QCheckBox* box : {find->chkMain, find->chkRefDoc, find->chkRefFile})
        box->setChecked(false);
    find->chkFileText->setChecked(true);
    find->chkInCategory->setChecked(true);
    SelectNode(QStringLiteral("AB"));
    find->txtFind->setText(QStringLiteral("本文"));
    find->cmdFind->click();
    EXPECT_EQ(ListedIds(), QStringList{kF1});
    SelectNode(QStringLiteral("F_DIV_NOCATEGORY"));
    find->cmdFind->click();
    EXPECT_EQ(ListedIds(), (QStringList{kF1, kF2}));
}

TEST_F(FindInNodeTest, WithoutASelectedNodeTheSearchSaysSoAndSearchesNothing) {
    find->chkInCategory->setChecked(true);
    SelectNode(QString());
    AnswerOk();
    find->txtFind->setText(QStringLiteral("鍵"));
    find->cmdFind->click();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral(
                           "LORIVEX システム監査部|検索するカテゴリが選択されていません。")});
    EXPECT_EQ(Results(), nullptr);
}

}  // namespace

// The whole road of a stored file's text, with the program's own reader in
// its own process: a PDF and a word processor's file are read after the
// open, found through the window with the page of a PDF's hit, an encrypted
// one stays out, and a deleted index is read again at the next open.
class FindInStoredFilesTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        gstrCurDir = dir();
        ASSERT_TRUE(QDir(dir()).mkpath(QStringLiteral("RefFile")));
        SetFileTextExtractor([](const QString& path, const std::atomic<bool>& cancel) {
            return platform::extract::ExtractIsolated(path, {}, &cancel);
        });
        const QString folder = RefFileFolder() + u'/';
        ASSERT_TRUE(docfiles::WritePdf(
            folder + QStringLiteral("report.pdf"),
            {QStringLiteral("第一章 概要"), QStringLiteral("本契約の見積条件と支払期日について")}));
        ASSERT_TRUE(docfiles::WriteZip(
            folder + QStringLiteral("memo.docx"),
            docfiles::Docx({QStringLiteral("会議メモ"), QStringLiteral("ミツモリは来週")})));
        ASSERT_TRUE(docfiles::WriteFile(folder + QStringLiteral("locked.pdf"),
                                        QByteArrayLiteral("%PDF-1.4\n% not a whole PDF\n")));
        kb.refFile = {{QStringLiteral("report.pdf"), kF1, QStringLiteral("未入力")},
                      {QStringLiteral("memo.docx"), kF2, QStringLiteral("未入力")},
                      {QStringLiteral("locked.pdf"), QStringLiteral("F-240101-003"),
                       QStringLiteral("未入力")}};
    }
    void OpenAndRead(bool make = true) {
        if (make)
            OpenKb(kb);
        else
            ASSERT_TRUE(OpenDbFile(gdbData->path()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->fileTexts.Idle(); }, 60000));
        form->mnuFindName->trigger();
        find = FindWindow();
        ASSERT_NE(find, nullptr);
        find->chkFileText->setChecked(true);
    }
    QStringList Search(const QString& text, int notFound) {
        if (Results()) Results()->UnloadWithoutHandler();
        AnswerOk(notFound);
        find->txtFind->setText(text);
        find->cmdFind->click();
        return RowsWithPlaces();
    }
    Kb kb;
    frmFind* find = nullptr;
};

TEST_F(FindInStoredFilesTest, TheTextOfEachStoredFileIsFoundWithItsPage) {
    OpenAndRead();
    const QString index = TextIndexPathOf(gdbData->path());
    EXPECT_EQ(Search(QStringLiteral("見積条件"), 2),
              QStringList{QStringLiteral("report.pdf|FILE|") + kF1 +
                          QStringLiteral("||p.2: 本契約の見積条件と支払期日について")});
    // Kana folded on request only.
    EXPECT_EQ(Search(QStringLiteral("みつもり"), 3), QStringList{});
    find->chkKana->setChecked(true);
    EXPECT_EQ(Search(QStringLiteral("みつもり"), 2),
              QStringList{QStringLiteral("memo.docx|FILE|") + kF2 +
                          QStringLiteral("||会議メモ ミツモリは来週 ")});
    find->chkKana->setChecked(false);
    const auto unreadable = UnreadableFileNames(index);
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].name, QStringLiteral("locked.pdf"));

    // Deleted, the index is made again from the stored files at the next open.
    find->Unload();
    Results()->UnloadWithoutHandler();
    ASSERT_TRUE(QFile::remove(index));
    OpenAndRead(false);
    EXPECT_TRUE(QFileInfo::exists(index));
    EXPECT_EQ(Search(QStringLiteral("支払期日"), 2).size(), 1);
}
