// What both record windows share: opening, modes, input checks, the count,
// key handling, switching and closing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <sqlite3.h>

#include "app/globals.h"
#include "app/reporterror.h"
#include "platform/db/dberrors.h"
#include "platform/db/faults.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/recordforms.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// Given as title|text, the form in which Boxes() returns a box. An empty name and an empty body
// bring the same message.
const QString kRequired = QStringLiteral("LORIVEX システム監査部|必須項目が入力されていません。");
// Comes both from showing a definition that is not stored and from updating one that has been
// deleted meanwhile.
const QString kNotFoundM = QStringLiteral("定義|指定されたデータが見つかりませんでした。");

// The stored data is small and the order of the rows matters: tests read rows by index and expect
// captions, link rows and category rows that follow from SetUp. Most closing tests depend on
// whether the box texts still equal these stored texts.
class RecordWindowTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        kb.main = {{QStringLiteral("用語A"), kM1, QStringLiteral("定義A")},
                   {QStringLiteral("用語B"), kM2, QStringLiteral("定義B")}};
        kb.refDoc = {{QStringLiteral("文献A"), kR1, QStringLiteral("一行目\r\n二行目")}};
        kb.refFile = {{QStringLiteral("file.txt"), kF1, QStringLiteral("file.txt")}};
        kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")},
                         {QStringLiteral("A-B"), QStringLiteral("分類AB")}};
        kb.category = {{QStringLiteral("A-B"), kM1}};
        // kM1 stands first in one link and second in the other, so its window lists both only if
        // it searches the two columns.
        kb.link = {{kM1, kR1}, {kM2, kM1}};
        OpenKb(kb);
    }

    // Adds the comparison result as 0 or 1 for each loaded form, hidden ones included.
    static int CountOf(const QString& className) {
        int n = 0;
        for (ui::Form* f : ui::Forms::All()) n += f->className() == className;
        return n;
    }
};

// --- ShowData ----------------------------------------------------------------

TEST_F(RecordWindowTest, ShowDataFillsTheWindowOfEachKind) {
    // Covers a definition with links and a category first, then a document.
    auto* m = Shown<frmMainData>(kM1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Caption(), QStringLiteral("定義画面 - 用語A"));
    EXPECT_EQ(m->sbStatus->Text(1), QStringLiteral("表示モード"));
    EXPECT_EQ(m->txtFields[0].Text(), QStringLiteral("用語A"));
    EXPECT_EQ(m->txtFields[2].Text(), QStringLiteral("定義A"));
    // Both orientations of Link, and the category list.
    ASSERT_EQ(m->lsvLink->Count(), 2);
    // Row 0 comes from {kM1, kR1} and row 1 from {kM2, kM1}: the list shows the other end in
    // either case. Text is the first column and SubItem counts on from 1, so SubItem(0, 1) is the
    // kind and SubItem(0, 2) the ID.
    EXPECT_EQ(m->lsvLink->Text(0), QStringLiteral("文献A"));
    EXPECT_EQ(m->lsvLink->SubItem(0, 1), QStringLiteral("文献"));
    EXPECT_EQ(m->lsvLink->SubItem(0, 2), kR1);
    EXPECT_EQ(m->lsvLink->SubItem(1, 2), kM2);
    ASSERT_EQ(m->lsvCategory->Count(), 1);
    EXPECT_EQ(m->lsvCategory->Text(0), QStringLiteral("分類AB"));
    EXPECT_EQ(m->lsvCategory->SubItem(0, 1), QStringLiteral("A-B"));
    // Display-mode menus, as the window starts.
    EXPECT_TRUE(m->mnuDataUpdate->isEnabled());
    EXPECT_FALSE(m->mnuDataEntry->isEnabled());
    EXPECT_FALSE(m->mnuDataNoDef->isEnabled());

    auto* r = Shown<frmRefDoc>(kR1);
    ASSERT_NE(r, nullptr);
    // The document caption has no spaces around the dash, the definition caption has.
    EXPECT_EQ(r->Caption(), QStringLiteral("文献画面-文献A"));
    EXPECT_EQ(r->txtFields[2].Text(), QStringLiteral("一行目\r\n二行目"));
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(RecordWindowTest, ShowDataBringsAnOpenWindowForwardInsteadOfASecondOne) {
    auto* first = Shown<frmMainData>(kM1);
    Shown<frmMainData>(kM2);
    // The same pointer shows that no second window was made. The two counted below are those of
    // kM1 and kM2.
    EXPECT_EQ(Shown<frmMainData>(kM1), first);
    EXPECT_EQ(CountOf(QStringLiteral("frmMainData")), 2);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(RecordWindowTest, ShowDataOfAnItemNotStoredSaysSoWithTheKindsTitle) {
    // One answer for each of the three boxes; an answer has to be waiting when a box comes up.
    AnswerOk(3);
    // The first letter of the ID picks the table and with it the title of the message.
    ShowData(QStringLiteral("M-240101-009"));
    ShowData(QStringLiteral("R-240101-009"));
    // Put bare into a condition on Object_ID, this text would be true for any record and open a
    // window. Here it has to be looked up as a plain value that no record has.
    ShowData(QStringLiteral("M-' OR ''='"));  // quotes stay inside the value
    EXPECT_EQ(Boxes(), (QStringList{kNotFoundM,
                                    QStringLiteral("文献|指定されたデータが見つかりませんでした。"),
                                    kNotFoundM}));
    EXPECT_EQ(responder.msgBoxes()[0].icon, ui::mb::Information);
    // The one form left is the main window.
    EXPECT_EQ(ui::Forms::Count(), 1);
    // File items go to ShowRefFile, other letters nowhere: no window either way.
    // This program folder has no RefFile folder, which ShowRefFile says.
    responder.clearRecords();
    AnswerOk();
    ShowData(kF1);
    ShowData(QStringLiteral("X-240101-001"));
    EXPECT_EQ(ui::Forms::Count(), 1);
    // Two calls and one box: it belongs to the file item, and the unknown letter X passes without
    // a word.
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Boxes()[0].startsWith(
        QStringLiteral("LORIVEX システム監査部|カレントフォルダ内に【RefFile】フォルダが")));
}

// --- CreateRegisterForm and the modes ----------------------------------------

TEST_F(RecordWindowTest, RegistrationWindowTakesTheSelectedCategoryOnly) {
    SelectNode(QStringLiteral("CATEGORY"));  // the ninth node is no category
    CreateRegisterForm(QStringLiteral("M"));
    frmMainData* w = SharedMainDataForm();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lsvCategory->Count(), 0);
    // The ID is given when the window opens, before anything is stored. It is made of the kind,
    // the day and a number.
    EXPECT_EQ(w->ObjectID(), QStringLiteral("M-") + kToday + QStringLiteral("-001"));
    EXPECT_EQ(w->sbStatus->Text(1), QStringLiteral("登録モード"));

    // Again while open: the same window, a fresh Object_ID is not needed
    // (nothing was stored), the typed text stays, one row is added.
    w->txtFields[0].SetText(QStringLiteral("入力済み"));
    // The node is read on each call, also when the window is already open, so the second call adds
    // its row to the list that was empty.
    SelectNode(QStringLiteral("A-B"));
    CreateRegisterForm(QStringLiteral("M"));
    EXPECT_EQ(SharedMainDataForm(), w);
    EXPECT_EQ(CountOf(QStringLiteral("frmMainData")), 1);
    EXPECT_EQ(w->txtFields[0].Text(), QStringLiteral("入力済み"));
    ASSERT_EQ(w->lsvCategory->Count(), 1);
    EXPECT_EQ(w->lsvCategory->Text(0), QStringLiteral("分類AB"));
    EXPECT_EQ(w->lsvCategory->SubItem(0, 1), QStringLiteral("A-B"));
    // "F" opens the file registration window; this one stays as it is.
    CreateRegisterForm(QStringLiteral("F"));
    // The main window, the definition window and the new file registration window.
    EXPECT_EQ(ui::Forms::Count(), 3);
    EXPECT_EQ(ui::Forms::All().back()->className(), QStringLiteral("frmRefFileEntry"));
    EXPECT_EQ(w->lsvCategory->Count(), 1);
}

// Each mode gets fresh windows, so the states found come from that one SetFormMode call or from
// the start of the window.
TEST_F(RecordWindowTest, SetFormModeSwitchesTheMenusOfEachWindow) {
    struct Case {
        int mode;
        bool display;
    };
    for (const Case& c : {Case{kRegisterMode, false}, Case{kDisplayMode, true}}) {
        SCOPED_TRACE(c.mode);
        auto* m = ui::Forms::Load<frmMainData>();
        auto* r = ui::Forms::Load<frmRefDoc>();
        // Turned off first, so that both modes can be told apart: registration mode turns it on,
        // display mode leaves it off. Both results equal !c.display.
        r->mnuDataLoadText->setEnabled(false);
        for (RecordWindow* w : {static_cast<RecordWindow*>(m), static_cast<RecordWindow*>(r)}) {
            SetFormMode(w, c.mode);
            // The whole menu is switched through its entry in the menu bar, not item by item.
            EXPECT_EQ(w->mnuLink->menuAction()->isEnabled(), c.display);
            EXPECT_EQ(w->mnuCategory->menuAction()->isEnabled(), c.display);
            EXPECT_EQ(w->mnuDataDelete->isEnabled(), c.display);
            EXPECT_EQ(w->mnuDataUpdate->isEnabled(), c.display);
            EXPECT_EQ(w->mnuDataEntry->isEnabled(), !c.display);
            EXPECT_EQ(w->sbStatus->Text(1),
                      c.display ? QStringLiteral("表示モード") : QStringLiteral("登録モード"));
        }
        EXPECT_EQ(m->mnuDataNoDef->isEnabled(), !c.display);
        // Display mode leaves the text loading as it was.
        EXPECT_EQ(r->mnuDataLoadText->isEnabled(), !c.display);
        // A mode that is neither of the two changes nothing, so the entry keeps the state of the
        // call before.
        SetFormMode(m, 3);
        EXPECT_EQ(m->mnuDataEntry->isEnabled(), !c.display);
        // This destroys the main window too, so the fixture's pointer is fetched again before the
        // next round uses it.
        ui::Forms::DestroyAll();
        form = ui::Forms::Instance<frmMainMenu>();
    }
}

// --- Input checks ------------------------------------------------------------

struct CheckCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* what;
    // Picks the document window when true, else the definition window.
    bool document;
    QString name;
    QString body;
    QString box;  // "" when the check passes
};

// Joins the database fixture with the parameter, so each case starts with its own freshly opened
// data.
class CheckInputTest : public RecordWindowTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckInputTest, MessagesAndResult) {
    const CheckCase& c = GetParam();
    RecordWindow* w = c.document ? static_cast<RecordWindow*>(ui::Forms::Load<frmRefDoc>())
                                 : ui::Forms::Load<frmMainData>();
    w->txtFields[0].SetText(c.name);
    w->txtFields[2].SetText(c.body);
    // An answer is queued only for a case that expects a box. CheckInput must return true exactly
    // when none comes up.
    if (!c.box.isEmpty()) AnswerOk();
    EXPECT_EQ(w->CheckInput(), c.box.isEmpty());
    EXPECT_EQ(Boxes(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
}

// Both windows use this text, as their names have the same limit.
const QString kNameTooLong = QStringLiteral(
    "LORIVEX システム監査部|名称が最大入力値を超えています。最大入力値は全角25文字です。");

// Limits are counted in CP932 bytes, two for a full-width character and one for a half-width one.
// A name may have 50: 25 full-width pass and one letter more fails. A definition may have 254, so
// 126 full-width characters and a line break fit exactly. A document may have 64000 here, fewer
// than the key tests and the count allow. The name is checked first and ends the check: an empty
// name with an overlong body gives one box.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, CheckInputTest,
    ::testing::Values(
        CheckCase{"name25", false, FullWidth(25), QStringLiteral("x"), {}},
        CheckCase{"name25plus1", false, FullWidth(25) + u'a', QStringLiteral("x"), kNameTooLong},
        CheckCase{"name51half", true, HalfWidth(51), QStringLiteral("x"), kNameTooLong},
        // A character CP932 cannot hold counts 2.
        CheckCase{"nameOutsideCp932",
                  false,
                  FullWidth(24) + QStringLiteral("😀"),
                  QStringLiteral("x"),
                  {}},
        CheckCase{"nameOutsideCp932Over", false, FullWidth(24) + QStringLiteral("😀a"),
                  QStringLiteral("x"), kNameTooLong},
        CheckCase{"halfKanaCountOne", false, QString(50, QChar(u'ｱ')), QStringLiteral("x"), {}},
        CheckCase{"emptyNameStopsBeforeBody", false, {}, FullWidth(200), kRequired},
        CheckCase{"blankNamePasses", false, QStringLiteral("   "), QStringLiteral("'\"引用'"), {}},
        CheckCase{"definition127", false, QStringLiteral("名"), FullWidth(127), {}},
        CheckCase{"definition127plus1", false, QStringLiteral("名"), FullWidth(127) + u'a',
                  QStringLiteral("LORIVEX システム監査部|定義が最大入力値を超えています。"
                                 "最大入力値は全角127文字です。")},
        CheckCase{"emptyDefinition", false, QStringLiteral("名"), {}, kRequired},
        CheckCase{"document32000", true, QStringLiteral("名"), FullWidth(32000), {}},
        CheckCase{"document32000plus1", true, QStringLiteral("名"), FullWidth(32000) + u'a',
                  QStringLiteral("LORIVEX システム監査部|文献が最大入力値を超えています。"
                                 "最大入力値は全角32000文字です。")},
        CheckCase{"document64KB", true, QStringLiteral("名"), FullWidth(32768),
                  QStringLiteral("LORIVEX システム監査部|文献が最大入力値を超えています。"
                                 "最大入力値は全角32000文字です。")},
        // A line break is CR LF: two bytes.
        CheckCase{"lineBreaksCountTwo",
                  false,
                  QStringLiteral("名"),
                  FullWidth(126) + QStringLiteral("\r\n"),
                  {}},
        CheckCase{"lineBreaksOver", false, QStringLiteral("名"),
                  FullWidth(126) + QStringLiteral("\r\na"),
                  QStringLiteral("LORIVEX システム監査部|定義が最大入力値を超えています。"
                                 "最大入力値は全角127文字です。")}),
    [](const auto& info) { return std::string(info.param.what); });

struct CountCase {
    const char* what;
    bool document;
    // The index into txtFields: 0 is the name, 1 the Object_ID and 2 the body.
    int field;
    QString text;
    QString shown;
};

class InputCountTest : public RecordWindowTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(InputCountTest, RemainingCharacters) {
    const CountCase& c = GetParam();
    RecordWindow* w = c.document ? static_cast<RecordWindow*>(ui::Forms::Load<frmRefDoc>())
                                 : ui::Forms::Load<frmMainData>();
    // The panel is filled beforehand, so the Object_ID case can show that a field without a limit
    // leaves it alone.
    w->sbStatus->SetText(2, QStringLiteral("前"));
    w->txtFields[c.field].SetText(c.text);
    w->ShowInputCount(c.field);
    EXPECT_EQ(w->sbStatus->Text(2), c.shown);
}

// The count is the limit minus the bytes used, halved. Three letters in a name leave (50 - 3) / 2
// = 23.5. A definition of 255 bytes gives (254 - 255) / 2 = -0.5. The document counts from 65536
// bytes, so a, a line break and b leave (65536 - 4) / 2 = 32766.
INSTANTIATE_TEST_SUITE_P(
    Texts, InputCountTest,
    ::testing::Values(
        CountCase{"emptyName", false, 0, {}, QStringLiteral("名称：残り全角25文字")},
        CountCase{"threeHalf", false, 0, HalfWidth(3), QStringLiteral("名称：残り全角23.5文字")},
        CountCase{"docName", true, 0, FullWidth(25), QStringLiteral("名称：残り全角0文字")},
        CountCase{"definitionEmpty", false, 2, {}, QStringLiteral("定義：残り全角127文字")},
        CountCase{"definitionBeyond", false, 2, FullWidth(128),
                  QStringLiteral("定義：残り全角-1文字")},
        CountCase{"definitionHalfBeyond", false, 2, FullWidth(127) + u'a',
                  QStringLiteral("定義：残り全角-0.5文字")},
        CountCase{"documentCrLf", true, 2, QStringLiteral("a\r\nb"),
                  QStringLiteral("文献：残り全角32766文字")},
        CountCase{"documentBeyond", true, 2, FullWidth(32769),
                  QStringLiteral("文献：残り全角-1文字")},
        CountCase{"objectIdLeavesPanel", false, 1, QStringLiteral("M-1"), QStringLiteral("前")}),
    [](const auto& info) { return std::string(info.param.what); });

// --- Keys ----------------------------------------------------------------------

TEST_F(RecordWindowTest, TheCountAfterAKeyIsThatOfTheTextBeforeIt) {
    auto* w = ui::Forms::Load<frmMainData>();
    w->Show();
    QTest::keyClicks(w->txtFields[0].widget(), QStringLiteral("abc"));
    EXPECT_EQ(w->txtFields[0].Text(), QStringLiteral("abc"));
    // The third key counts the text ab: (50 - 2) / 2 = 24. A count of abc would be 23.5.
    EXPECT_EQ(w->sbStatus->Text(2), QStringLiteral("名称：残り全角24文字"));
}

// Tells apart two limits of the definition: the box takes up to 255 bytes, while the length test
// already fails above 254.
TEST_F(RecordWindowTest, TheBoxesRefuseInputBeyondTheirCp932Bytes) {
    auto* w = ui::Forms::Load<frmMainData>();
    w->Show();
    auto* name = w->txtFields[0].line();
    // 40 of the 50 bytes are used now. The next insertion is cut to its nine half-width
    // characters, because the one byte then left is too small for a full-width one.
    name->insert(FullWidth(20));
    name->insert(HalfWidth(9) + FullWidth(5));  // 9 bytes + 1 full-width fit
    EXPECT_EQ(w->txtFields[0].Text(), FullWidth(20) + HalfWidth(9) + FullWidth(0));
    name->setCursorPosition(0);
    // The name has 49 bytes, so the first z goes in and the second is refused. What is cut is the
    // inserted text, not the end of the name.
    name->insert(QStringLiteral("zz"));  // one byte left, taken at the cursor
    EXPECT_EQ(w->txtFields[0].Text(), QStringLiteral("z") + FullWidth(20) + HalfWidth(9));

    // The definition: 255 bytes; a pasted 64 KB text keeps what fits.
    auto* body = w->txtFields[2].plain();
    // 255 bytes hold 127 full-width characters and leave one byte over, which the key A then
    // fills.
    body->insertPlainText(FullWidth(32768));
    EXPECT_EQ(w->txtFields[2].Text(), FullWidth(127));
    QTest::keyClick(body, Qt::Key_A);
    EXPECT_EQ(w->txtFields[2].Text(), FullWidth(127) + u'a');
    // At 255 bytes a letter key shows the message and goes in no more.
    AnswerOk();
    // The test runs on the 255 bytes already there, one more than it allows, so the message comes
    // before the letter is refused.
    QTest::keyClick(body, Qt::Key_B);
    EXPECT_EQ(Boxes(),
              QStringList{QStringLiteral(
                  "LORIVEX "
                  "システム監査部|定義が最大入力値を超えています。最大入力値は全角127文字です。")});
    EXPECT_EQ(w->txtFields[2].Text(), FullWidth(127) + u'a');
    EXPECT_EQ(w->sbStatus->Text(2), QStringLiteral("定義：残り全角-0.5文字"));
}

TEST_F(RecordWindowTest, DocumentKeyPressTestSkipsEnterDeleteAndBackspace) {
    auto* w = Shown<frmRefDoc>(kR1);
    // SetText puts in 65537 bytes, one more than 32768 full-width characters.
    w->txtFields[2].SetText(FullWidth(32768) + u'a');
    auto* body = w->txtFields[2].plain();
    // These keys may shorten the text, but Enter comes last and adds a line break of two bytes.
    // The text is therefore over the limit again when the next keys are pressed.
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return})
        QTest::keyClick(body, key);
    EXPECT_TRUE(Boxes().isEmpty());
    AnswerOk(2);
    // Right types nothing and is tested all the same: the document leaves out certain keys, while
    // the definition picks certain keys.
    QTest::keyClick(body, Qt::Key_Right);
    QTest::keyClick(body, Qt::Key_X);
    const QString message = QStringLiteral(
        "LORIVEX システム監査部|文献が最大入力値を超えています。最大入力値は全角32768文字です。");
    EXPECT_EQ(Boxes(), (QStringList{message, message}));
}

// Only digit and letter keys (48 to 90) test the definition; every key,
// tested or not, then shows the count of the text as it was.
TEST_F(RecordWindowTest, DefinitionKeyPressTestTakesDigitAndLetterKeysOnly) {
    auto* w = Shown<frmMainData>(kM1);
    w->txtFields[2].SetText(FullWidth(127) + u'a');
    auto* body = w->txtFields[2].widget();
    const QString over = QStringLiteral("定義：残り全角-0.5文字");
    struct KeyCase {
        Qt::Key key;
        bool tested;
    };
    for (const KeyCase& k :
         {KeyCase{Qt::Key_0, true}, KeyCase{Qt::Key_9, true}, KeyCase{Qt::Key_A, true},
          KeyCase{Qt::Key_Z, true}, KeyCase{Qt::Key_Space, false}, KeyCase{Qt::Key_Return, false},
          KeyCase{Qt::Key_Left, false}, KeyCase{Qt::Key_Delete, false}, KeyCase{Qt::Key_F1, false},
          KeyCase{Qt::Key_Comma, false}}) {
        SCOPED_TRACE(k.key);
        // Set anew in each round, because a key such as Delete changes the text for the ones after
        // it.
        w->txtFields[2].SetText(FullWidth(127) + u'a');
        // A marker in the panel, so that the count seen afterwards must have been written by this
        // key.
        w->sbStatus->SetText(2, QStringLiteral("前"));
        const auto before = responder.msgBoxes().size();
        if (k.tested) AnswerOk();
        QTest::keyClick(body, k.key);
        // The records pile up over the rounds, so the number is compared with that before the key.
        ASSERT_EQ(responder.msgBoxes().size(), before + (k.tested ? 1 : 0));
        if (k.tested) {
            EXPECT_EQ(Boxes().last(),
                      QStringLiteral("LORIVEX システム監査部|定義が最大入力値を超えています。"
                                     "最大入力値は全角127文字です。"));
            EXPECT_EQ(responder.msgBoxes().back().buttons, ui::mb::OKOnly);
            EXPECT_EQ(responder.msgBoxes().back().icon, 0);
        }
        // Even after Delete the count is that of the 255 bytes, since it is taken before the key
        // changes the text.
        EXPECT_EQ(w->sbStatus->Text(2), over);
    }
    w->txtFields[2].SetText(QStringLiteral("定義A"));  // as stored: no question
    QTest::keyClick(w->txtFields[0].widget(), Qt::Key_Escape);
    EXPECT_FALSE(w->isLoaded());
}

// Text typed through the input method arrives without key presses; each of
// its steps counts as a key: the count follows, and the document's test runs.
// A commit is counted once it is in the box.
TEST_F(RecordWindowTest, InputMethodStepsCountAsKeys) {
    auto* m = Shown<frmMainData>(kM1);
    auto* r = Shown<frmRefDoc>(kR1);
    m->txtFields[2].SetText(FullWidth(127) + u'a');
    r->txtFields[2].SetText(FullWidth(32768) + u'a');
    for (RecordWindow* w : {static_cast<RecordWindow*>(m), static_cast<RecordWindow*>(r)})
        w->sbStatus->SetText(2, QStringLiteral("前"));

    // An event with a preedit text is a step of composing. One with a commit string puts that text
    // into the box.
    auto type = [](RecordWindow* w, const QString& preedit, const QString& commit) {
        QInputMethodEvent event(preedit, {});
        if (!commit.isEmpty()) event.setCommitString(commit);
        QCoreApplication::sendEvent(w->txtFields[2].widget(), &event);
    };
    type(m, QStringLiteral("か"), {});
    EXPECT_EQ(m->sbStatus->Text(2), QStringLiteral("定義：残り全角-0.5文字"));
    EXPECT_TRUE(Boxes().isEmpty());  // no digit or letter key

    // One answer for the composing step and one for the commit, as the document is tested at both.
    AnswerOk(2);
    type(r, QStringLiteral("か"), {});
    type(r, {}, QStringLiteral("書"));
    const QString message = QStringLiteral(
        "LORIVEX システム監査部|文献が最大入力値を超えています。最大入力値は全角32768文字です。");
    EXPECT_EQ(Boxes(), (QStringList{message, message}));
    // The commit is already counted: 65537 bytes and two more give (65536 - 65539) / 2 = -1.5.
    EXPECT_EQ(r->sbStatus->Text(2), QStringLiteral("文献：残り全角-1.5文字"));
    // Both bodies go back to the stored texts, so the windows count as unchanged when they are
    // closed.
    r->txtFields[2].SetText(QStringLiteral("一行目\r\n二行目"));
    m->txtFields[2].SetText(QStringLiteral("定義A"));
}

// While text is being composed it is not the box's yet: the count and the
// length tests see only what the box holds. What is committed goes in (as
// much as the name's limit lets in) and the count then shows it.
TEST_F(RecordWindowTest, ComposedTextCountsOnceItIsCommitted) {
    auto* r = Shown<frmRefDoc>(kR1);
    auto* m = Shown<frmMainData>(kM1);
    m->txtFields[0].SetText(FullWidth(24));
    // 65536 bytes are the limit itself, which does not yet fail the length test.
    r->txtFields[2].SetText(FullWidth(32768));
    struct Step {
        RecordWindow* window;
        int field;
        QString preedit;
        QString commit;
        QString count;
        bool message;  // the document's length test fails
    };
    const QString overMessage = QStringLiteral(
        "LORIVEX システム監査部|文献が最大入力値を超えています。最大入力値は全角32768文字です。");
    // The order matters, as each step works on the text the last one left. The commit of 文書 brings
    // no message because the test sees the full but not overlong text from before it, while the
    // count already shows the two characters too many. The next composing step is the first to
    // find the text too long.
    const Step steps[] = {
        {m, 0, QStringLiteral("かんじ"), {}, QStringLiteral("名称：残り全角1文字"), false},
        {m, 0, {}, QStringLiteral("漢字"), QStringLiteral("名称：残り全角0文字"), false},
        {r, 2, QStringLiteral("ぶんしょ"), {}, QStringLiteral("文献：残り全角0文字"), false},
        {r, 2, {}, QStringLiteral("文書"), QStringLiteral("文献：残り全角-2文字"), false},
        {r, 2, QStringLiteral("つ"), {}, QStringLiteral("文献：残り全角-2文字"), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE((step.preedit + step.commit).toStdString());
        if (step.message) AnswerOk();
        QInputMethodEvent event(step.preedit, {});
        if (!step.commit.isEmpty()) event.setCommitString(step.commit);
        QCoreApplication::sendEvent(step.window->txtFields[step.field].widget(), &event);
        EXPECT_EQ(step.window->sbStatus->Text(2), step.count);
        // The list is not cleared between steps. It matches because the message comes in the last
        // step alone.
        EXPECT_EQ(Boxes(), step.message ? QStringList{overMessage} : QStringList{});
    }
    // Of the two committed characters one fits into the two bytes left, and it goes in at the
    // cursor.
    EXPECT_EQ(m->txtFields[0].Text(), QStringLiteral("漢") + FullWidth(24));  // at the start
    // The document box, unlike the name, takes the commit in full: 32768 and 2 characters.
    EXPECT_EQ(r->txtFields[2].Text().size(), 32770);
    // Left as stored, so that closing asks nothing.
    m->txtFields[0].SetText(QStringLiteral("用語A"));
    r->txtFields[2].SetText(QStringLiteral("一行目\r\n二行目"));
}

// The stored body has CR LF line breaks; the untouched window still counts
// as unchanged.
TEST_F(RecordWindowTest, EscapeInAFieldClosesTheWindow) {
    auto* w = Shown<frmRefDoc>(kR1);
    // The key is sent to the body, so the window has to act on Escape before or after the box has
    // seen it.
    QTest::keyClick(w->txtFields[2].widget(), Qt::Key_Escape);
    EXPECT_FALSE(w->isLoaded());
    EXPECT_TRUE(Boxes().isEmpty());
}

// --- Switching -----------------------------------------------------------------

TEST_F(RecordWindowTest, F2CyclesThroughTheRecordWindowsInOpeningOrder) {
    auto* one = Shown<frmMainData>(kM1);
    QTest::keyClick(one->txtFields[0].widget(), Qt::Key_F2);  // alone: nothing
    // With no other record window to go to, the first one stays active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(one));

    auto* two = Shown<frmRefDoc>(kR1);
    auto* three = Shown<frmMainData>(kM2);
    // Bringing the first window forward does not change the order, which is that of opening: one,
    // two, three and back to one.
    one->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(one));
    for (RecordWindow* next : {static_cast<RecordWindow*>(two), static_cast<RecordWindow*>(three),
                               static_cast<RecordWindow*>(one)}) {
        // The key goes to the widget with the focus, as a real key press would, or to the window
        // itself when none has it.
        QWidget* focus = QApplication::activeWindow()->focusWidget();
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_F2);
        EXPECT_TRUE(QTest::qWaitForWindowActive(next)) << next->Caption().toStdString();
    }
    // The menu does the same.
    one->mnuDataChange->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(two));
}

// Checks the step to the last window and the wrap to the first one with more than a hundred
// loaded.
TEST_F(RecordWindowTest, ChangeFormHasNoLimitOnTheNumberOfWindows) {
    std::vector<frmMainData*> windows;
    for (int i = 0; i < 103; ++i) {
        auto* w = ui::Forms::Load<frmMainData>();
        // ChangeForm is given an Object_ID, so each window needs one of its own. The number is
        // padded to three digits, as in M-000000-007.
        w->txtFields[1].SetText(QStringLiteral("M-000000-%1").arg(i, 3, 10, QLatin1Char('0')));
        windows.push_back(w);
    }
    // Only this window is shown by the test; the next ones have been loaded but not shown, and
    // ChangeForm must bring them up itself.
    windows[101]->Show();
    windows[101]->ChangeForm(windows[101]->ObjectID());
    EXPECT_TRUE(QTest::qWaitForWindowActive(windows[102]));
    windows[102]->ChangeForm(windows[102]->ObjectID());
    EXPECT_TRUE(QTest::qWaitForWindowActive(windows[0]));
}

// --- Closing -------------------------------------------------------------------

enum class Answer { None, Yes, No, Cancel };

struct UnsavedCase {
    const char* what;
    bool registration;
    QString name;  // the name typed; for display mode "" keeps the stored one
    QString body;
    Answer answer;
    // In the order in which they appear, the question first.
    QStringList boxes;
    bool closes;
    bool stored;  // the texts are in the table afterwards
};

class CheckUnsavedTest : public RecordWindowTest,
                         public ::testing::WithParamInterface<UnsavedCase> {};

// Fills the window, queues the answers, closes it by its menu and then looks at the boxes, the
// window and the table.
TEST_P(CheckUnsavedTest, QuestionAndOutcome) {
    const UnsavedCase& c = GetParam();
    frmMainData* w = nullptr;
    if (c.registration) {
        CreateRegisterForm(QStringLiteral("M"));
        w = SharedMainDataForm();
    } else {
        w = Shown<frmMainData>(kM1);
    }
    ASSERT_NE(w, nullptr);
    // In display mode the name is set even when empty, which gives the case of a stored item with
    // its name removed. In registration an empty name leaves the box untouched.
    if (!c.registration || !c.name.isEmpty()) w->txtFields[0].SetText(c.name);
    // A null text leaves the body as it is.
    if (!c.body.isNull()) w->txtFields[2].SetText(c.body);
    // Read before closing, so the search in the table does not depend on the window afterwards.
    const QString id = w->ObjectID();
    switch (c.answer) {
        case Answer::Yes:
            responder.answerMsgBox(ui::mb::Yes);
            break;
        case Answer::No:
            responder.answerMsgBox(ui::mb::No);
            break;
        case Answer::Cancel:
            responder.answerMsgBox(ui::mb::Cancel);
            break;
        case Answer::None:
            break;
    }
    // The question, if there is one, has its answer already, so the other boxes need an OK each.
    // With the question and one notice that is 2 - 1 = 1.
    AnswerOk(static_cast<int>(c.boxes.size()) - (c.answer == Answer::None ? 0 : 1));
    w->mnuDataClose->trigger();

    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(!w->isLoaded(), c.closes);
    bool stored = false;
    // ID and name must both match. A changed name that was not saved is therefore not found,
    // although its item is still in the table.
    for (const QStringList& row : Stored(QStringLiteral("Main")))
        if (row[1] == id && row[0] == c.name) stored = true;
    EXPECT_EQ(stored, c.stored);
}

const QString kAskUpdate = QStringLiteral("LORIVEX|現在のデータを更新しますか。");
const QString kAskRegister = QStringLiteral("LORIVEX|現在のデータを登録しますか。");
// The title of a failure report. Tests add the text from ReportErrorText, made from the error
// number and the name of the procedure.
const QString kFailure = QStringLiteral("LORIVEX 障害対策部|");

// Unchanged texts close without a question. Cancel keeps the window, No closes it and stores
// nothing. Yes stores and closes, but if the input check fails, the window stays open with nothing
// written.
INSTANTIATE_TEST_SUITE_P(
    Matrix, CheckUnsavedTest,
    ::testing::Values(
        UnsavedCase{"displayUnchanged",
                    false,
                    QStringLiteral("用語A"),
                    QString(),
                    Answer::None,
                    {},
                    true,
                    true},
        UnsavedCase{"displayChangedCancel",
                    false,
                    QStringLiteral("新名"),
                    QString(),
                    Answer::Cancel,
                    {kAskUpdate},
                    false,
                    false},
        UnsavedCase{"displayChangedNo",
                    false,
                    QStringLiteral("新名"),
                    QString(),
                    Answer::No,
                    {kAskUpdate},
                    true,
                    false},
        UnsavedCase{"displayChangedYes",
                    false,
                    QStringLiteral("新名"),
                    QString(),
                    Answer::Yes,
                    {kAskUpdate, QStringLiteral("定義|本データを更新しました。")},
                    true,
                    true},
        UnsavedCase{"displayChangedYesEmptyName",
                    false,
                    QString(),
                    QString(),
                    Answer::Yes,
                    {kAskUpdate, kRequired},
                    false,
                    false},
        UnsavedCase{
            "registrationUntouched", true, QString(), QString(), Answer::None, {}, true, false},
        UnsavedCase{"registrationNameCancel",
                    true,
                    QStringLiteral("新語"),
                    QString(),
                    Answer::Cancel,
                    {kAskRegister},
                    false,
                    false},
        UnsavedCase{"registrationNameNo",
                    true,
                    QStringLiteral("新語"),
                    QString(),
                    Answer::No,
                    {kAskRegister},
                    true,
                    false},
        UnsavedCase{"registrationNameYesNoBody",
                    true,
                    QStringLiteral("新語"),
                    QString(),
                    Answer::Yes,
                    {kAskRegister, kRequired},
                    false,
                    false},
        UnsavedCase{"registrationYes",
                    true,
                    QStringLiteral("新語"),
                    QStringLiteral("その定義"),
                    Answer::Yes,
                    {kAskRegister, QStringLiteral("LORIVEX|本データを登録しました。")},
                    true,
                    true}),
    [](const auto& info) { return std::string(info.param.what); });

// The body gives back what it was given: a no-break space stays one, and
// the edit's own line breaks (line and paragraph separators, Shift+Enter)
// read as CR LF like any other. An untouched window thus asks nothing.
TEST_F(RecordWindowTest, TheBodyGivesBackTheStoredText) {
    const QString body = QStringLiteral("a\u00A0b\u2028c\r\nd\u00A0");
    // Written to the table directly, so the text is stored with its line separator and has not
    // been through a box. The fields are name, ID and body.
    grsRefDoc->AddNew();
    grsRefDoc->SetValue(0, QStringLiteral("特殊文字"));
    grsRefDoc->SetValue(1, QStringLiteral("R-240101-002"));
    grsRefDoc->SetValue(2, body);
    grsRefDoc->Update();
    auto* w = Shown<frmRefDoc>(QStringLiteral("R-240101-002"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->txtFields[2].Text(), QStringLiteral("a\u00A0b\r\nc\r\nd\u00A0"));
    // U+00A0 is outside CP932 and counts 2.
    EXPECT_EQ(w->txtFields[2].Bytes(), 12);
    // The stored text has U+2028 where the box gives back CR LF. Closing must take the two as
    // equal, or it would ask about a window nobody has edited.
    w->mnuDataClose->trigger();
    EXPECT_FALSE(w->isLoaded());
    EXPECT_TRUE(Boxes().isEmpty());

    // Each kind of line break comes out as CR LF, and a CR LF already there is not doubled.
    for (const QString& text :
         {QStringLiteral("x\u2029y"), QStringLiteral("x\u2028y"), QStringLiteral("x\ry"),
          QStringLiteral("x\ny"), QStringLiteral("x\r\ny")})
        EXPECT_EQ(TextField::AsShown(text, true), QStringLiteral("x\r\ny"));
    // With false the text comes back as it was given.
    EXPECT_EQ(TextField::AsShown(QStringLiteral("x\u2028y"), false), QStringLiteral("x\u2028y"));
    // The pair counts as one break and the single CR after it as another, so there are two.
    EXPECT_EQ(TextField::AsShown(QStringLiteral("\r\n\r"), true), QStringLiteral("\r\n\r\n"));

    // Typed into the definition box and registered, a no-break space is stored
    // as typed; Shift+Enter is a line break.
    CreateRegisterForm(QStringLiteral("M"));
    frmMainData* entry = SharedMainDataForm();
    entry->txtFields[0].SetText(QStringLiteral("語"));
    QTest::keyClicks(entry->txtFields[2].widget(), QStringLiteral("p\u00A0q"));
    // In a Qt plain text edit Shift+Enter puts in a line separator, not a new paragraph. It has to
    // be stored as CR LF like a plain Enter.
    QTest::keyClick(entry->txtFields[2].widget(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(entry->txtFields[2].widget(), QStringLiteral("r"));
    AnswerOk();
    entry->mnuDataEntry->trigger();
    EXPECT_EQ(Stored(QStringLiteral("Main")).back()[2], QStringLiteral("p\u00A0q\r\nr"));
}

// Positions 1 to 9 of the tree are the fixed nodes; the first category is
// the tenth.
TEST_F(RecordWindowTest, OnlyACategoryNodeGivesTheRegistrationWindowARow) {
    // The nine fixed nodes come first and a real category last, each with a registration window of
    // its own.
    for (const char* key : {"DIV", "M_DIV", "M_DIV_NOCATEGORY", "M_DIV_NODIF", "R_DIV",
                            "R_DIV_NOCATEGORY", "F_DIV", "F_DIV_NOCATEGORY", "CATEGORY", "A"}) {
        SCOPED_TRACE(key);
        SelectNode(QString::fromLatin1(key));
        CreateRegisterForm(QStringLiteral("R"));
        frmRefDoc* w = SharedRefDocForm();
        ASSERT_NE(w, nullptr);
        // Only the last key is a category, so the window must start with an empty list for the
        // others.
        const bool category = QLatin1String(key) == QLatin1String("A");
        ASSERT_EQ(w->lsvCategory->Count(), category ? 1 : 0);
        if (category) {
            EXPECT_EQ(w->lsvCategory->Text(0), QStringLiteral("分類A"));
            EXPECT_EQ(w->lsvCategory->SubItem(0, 1), QStringLiteral("A"));
        }
        w->mnuDataClose->trigger();  // nothing typed: no question
        // The window has to be gone before the next round, as an open one would be used again and
        // keep its rows.
        ASSERT_FALSE(w->isLoaded());
    }
    EXPECT_TRUE(Boxes().isEmpty());
}

// The buttons and icons of the record windows' own boxes.
TEST_F(RecordWindowTest, QuestionsAndNoticesCarryTheirButtonsAndNoIcon) {
    CreateRegisterForm(QStringLiteral("M"));
    frmMainData* w = SharedMainDataForm();
    w->txtFields[0].SetText(QStringLiteral("語"));
    // Yes to the question about registering starts the input check, which fails because the body
    // is empty. The window stays open for the next steps.
    responder.answerMsgBox(ui::mb::Yes);
    AnswerOk();
    w->mnuDataClose->trigger();  // no definition: the required-field message
    w->txtFields[2].SetText(QStringLiteral("義"));
    AnswerOk();
    // Registers by the menu this time. The window is then in display mode, so the next change
    // brings the question about updating.
    w->mnuDataEntry->trigger();
    w->txtFields[2].SetText(QStringLiteral("改"));
    responder.answerMsgBox(ui::mb::Yes);
    AnswerOk();
    w->mnuDataClose->trigger();
    EXPECT_FALSE(w->isLoaded());

    struct Box {
        QString titleAndText;
        int buttons;
    };
    const std::vector<Box> expected = {
        {kAskRegister, ui::mb::YesNoCancel},
        {kRequired, ui::mb::OKOnly},
        {QStringLiteral("LORIVEX|本データを登録しました。"), ui::mb::OKOnly},
        {kAskUpdate, ui::mb::YesNoCancel},
        {QStringLiteral("定義|本データを更新しました。"), ui::mb::OKOnly},
    };
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(Boxes().size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Boxes()[static_cast<qsizetype>(i)], expected[i].titleAndText);
        EXPECT_EQ(responder.msgBoxes()[i].buttons, expected[i].buttons);
        // An icon of 0 means that none was asked for.
        EXPECT_EQ(responder.msgBoxes()[i].icon, 0);
    }
}

TEST_F(RecordWindowTest, CloseAllFormAsksACancelledWindowAgainAndKeepsTheOnesBehindIt) {
    auto* one = Shown<frmMainData>(kM1);
    auto* two = Shown<frmMainData>(kM2);
    auto* three = Shown<frmRefDoc>(kR1);
    // Only the middle window has a change, so the one before it can close and the one behind it
    // shows where the closing stops.
    two->txtFields[0].SetText(QStringLiteral("変更"));
    // Two answers, because the window that was cancelled is asked once more before the closing
    // gives up.
    responder.answerMsgBox(ui::mb::Cancel);
    responder.answerMsgBox(ui::mb::Cancel);
    one->mnuDataCloseAll->trigger();
    EXPECT_EQ(Boxes(), (QStringList{kAskUpdate, kAskUpdate}));
    EXPECT_FALSE(one->isLoaded());
    EXPECT_TRUE(two->isLoaded());
    EXPECT_TRUE(three->isLoaded());
    EXPECT_TRUE(form->isLoaded());

    // No lets the changed window go without storing, and the unchanged one behind it follows. The
    // main window is the one form left.
    responder.answerMsgBox(ui::mb::No);
    CloseAllForm();
    EXPECT_EQ(ui::Forms::All(), std::vector<ui::Form*>{form});
}

// A check that cannot even read the stored record would fail on every try:
// it is reported once and the window goes, never to be stuck open. An update
// the user chose that fails keeps the window and its text; the next closing
// asks again, and "No" closes.
TEST_F(RecordWindowTest, AFailingClosingCheckIsReportedOnceAndTheWindowStillCloses) {
    auto* w = Shown<frmMainData>(kM1);
    // The global is emptied to make the reading fail, and this copy keeps the recordset so that
    // the second half can put it back.
    const RecordsetPtr table = grsMain;
    grsMain.reset();
    AnswerOk();
    w->mnuDataClose->trigger();
    // One report under the name Form_Unload and no question before it, as the check could not tell
    // whether anything had changed.
    EXPECT_EQ(Boxes(), QStringList{kFailure + ReportErrorText(platform::errnum::ObjectNotSet,
                                                              QStringLiteral("Form_Unload"))});
    EXPECT_FALSE(w->isLoaded());
    grsMain = table;

    auto* edited = Shown<frmMainData>(kM2);
    edited->txtFields[0].SetText(QStringLiteral("変更"));
    responder.clearRecords();
    responder.answerMsgBox(ui::mb::Yes);
    AnswerOk();
    // Set right before the closing so that the first write of the update meets the full disk, and
    // taken back right after it so that nothing later fails.
    platform::db::faults::FailWrite(1, SQLITE_FULL);
    edited->mnuDataClose->trigger();
    platform::db::faults::Reset();
    EXPECT_EQ(Boxes(),
              (QStringList{kAskUpdate, kFailure + ReportErrorText(platform::db::err::DiskFull,
                                                                  QStringLiteral("Form_Unload"))}));
    EXPECT_TRUE(edited->isLoaded());
    EXPECT_EQ(edited->txtFields[0].Text(), QStringLiteral("変更"));
    // Row 1 is the item of this window. The failed update must leave its old name in the table.
    EXPECT_EQ(Stored(QStringLiteral("Main"))[1][0], QStringLiteral("用語B"));

    responder.clearRecords();
    // With the fault gone the text still differs from the record, so the question comes again.
    responder.answerMsgBox(ui::mb::No);
    edited->mnuDataClose->trigger();
    EXPECT_EQ(Boxes(), QStringList{kAskUpdate});
    EXPECT_FALSE(edited->isLoaded());
}

// ExistCheck reports its own failure; the new-item command stops there,
// without a second report of the same failure and without a window.
TEST_F(RecordWindowTest, AFailingExistCheckIsReportedOnceAndOpensNoWindow) {
    const QString failure =
        kFailure + ReportErrorText(platform::db::err::UnknownField, QStringLiteral("ExistCheck"));
    struct Case {
        const char* what;
        QAction* command;
        // A reference to the global recordset, so assigning to it swaps the table the program
        // uses, even through a const Case.
        RecordsetPtr& table;
    };
    const Case cases[] = {{"definition", form->mnuEntryMain, grsMain},
                          {"document", form->mnuEntryRefDoc, grsRefDoc},
                          {"file", form->mnuEntryRefFile, grsRefFile}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of the pointer, which keeps the real table open while the global points to
        // another one.
        const RecordsetPtr table = c.table;
        // A table without an Object_ID field fails every look-up by one.
        c.table = gdbData->OpenRecordset(QStringLiteral("Category_ID"));
        responder.clearRecords();
        AnswerOk();
        c.command->trigger();
        // Put back before the checks, so that a failing one does not leave the wrong table for the
        // next case.
        c.table = table;
        EXPECT_EQ(Boxes(), QStringList{failure});
        EXPECT_EQ(ui::Forms::All(), std::vector<ui::Form*>{form});
    }

    // The same for the new file item of a record window's link to an
    // outside file: no registration window, no link.
    auto* w = Shown<frmMainData>(kM1);
    const RecordsetPtr files = grsRefFile;
    grsRefFile = gdbData->OpenRecordset(QStringLiteral("Category_ID"));
    responder.clearRecords();
    // Yes chooses an outside file, which needs a new file item and so the look-up that fails here.
    responder.answerMsgBox(ui::mb::Yes);
    AnswerOk();
    w->mnuLinkRefFile->trigger();
    grsRefFile = files;
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("LORIVEX リンク情報管理部|"
                                                   "外部のファイルとリンクする場合は【はい】を、"
                                                   "登録済みのファイルデータとリンクする場合は"
                                                   "【いいえ】を選択してください。"),
                                    failure}));
    EXPECT_EQ(ui::Forms::All(), (std::vector<ui::Form*>{form, w}));
    // The two links from SetUp and no third.
    EXPECT_EQ(w->lsvLink->Count(), 2);
}

TEST_F(RecordWindowTest, StartLinkModeMakesTheWindowTheLinkSource) {
    auto* w = Shown<frmRefDoc>(kR1);
    w->StartLinkMode();
    // The source is kept in globals, not in the window: the mode, the ID and the name of the item.
    EXPECT_TRUE(gblnLinkMode);
    EXPECT_EQ(gstrLinkID, kR1);
    EXPECT_EQ(gstrLinkName, QStringLiteral("文献A"));
}

// --- Changes the program makes on purpose -------------------------------------

TEST_F(RecordWindowTest, TheSharedWindowStartsEachUseWithClearedFlags) {
    CreateRegisterForm(QStringLiteral("M"));
    frmMainData* w = SharedMainDataForm();
    w->txtFields[0].SetText(QStringLiteral("一つ目"));
    w->txtFields[2].SetText(QStringLiteral("定義"));
    AnswerOk();
    w->mnuDataEntry->trigger();
    // Set once the item has been registered. If it stayed set, the next registration would start
    // in the state of a finished one.
    ASSERT_TRUE(w->blnCanClose);

    // The next registration in the same window reports itself again.
    CreateRegisterForm(QStringLiteral("M"));
    // 001 has been stored by now, so the same window gets the next number.
    EXPECT_EQ(w->ObjectID(), QStringLiteral("M-") + kToday + QStringLiteral("-002"));
    w->txtFields[0].SetText(QStringLiteral("二つ目"));
    AnswerOk();
    w->mnuDataEntry->trigger();
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("LORIVEX|本データを登録しました。"),
                                    QStringLiteral("LORIVEX|本データを登録しました。")}));

    // A deletion flag does not outlive the use it was set in.
    w->blnDeleted = true;
    CreateRegisterForm(QStringLiteral("M"));
    EXPECT_FALSE(w->blnDeleted);
    w->txtFields[0].SetText(QStringLiteral("三つ目"));
    // That the question comes up at all shows that the window looks for unsaved text again.
    responder.answerMsgBox(ui::mb::Cancel);
    w->mnuDataClose->trigger();
    EXPECT_TRUE(w->isLoaded());
    EXPECT_EQ(Boxes().last(), kAskRegister);
}

TEST_F(RecordWindowTest, AWindowWhoseItemWasDeletedElsewhereTouchesNoOtherRecord) {
    auto* w = Shown<frmMainData>(kM1);
    {
        // A recordset of its own does the deletion, so the window is not told. It is closed at the
        // end of the block, before the test goes on.
        auto rs = gdbData->OpenRecordset(QStringLiteral("Main"));
        rs->FindFirst(QStringLiteral("Object_ID ='") + kM1 + u'\'');
        rs->Delete();
    }
    // Puts the shared recordset on another item. An update that wrote to the current record
    // without finding its own first would overwrite that one, and the comparison below would show
    // it.
    grsMain->FindFirst(QStringLiteral("Object_ID ='") + kM2 + u'\'');  // some other current record
    const auto before = Stored(QStringLiteral("Main"));
    w->txtFields[0].SetText(QStringLiteral("変更"));
    AnswerOk();
    w->mnuDataUpdate->trigger();
    EXPECT_EQ(Boxes(), QStringList{kNotFoundM});
    EXPECT_EQ(Stored(QStringLiteral("Main")), before);

    // The name in the box has been changed, but with the item gone there is nothing left to
    // update, so closing does not ask.
    w->mnuDataClose->trigger();  // no question
    EXPECT_FALSE(w->isLoaded());
    EXPECT_EQ(Boxes().size(), 1);
}

TEST_F(RecordWindowTest, LinkViewActsOnTheSelectedOrCurrentRow) {
    auto* w = Shown<frmMainData>(kM1);
    w->lsvLink->SetCurrentRow(1);
    // The row stays the current one without being selected, and the command still has to use it.
    w->lsvLink->selectionModel()->clearSelection();
    w->mnuLinkView->trigger();
    EXPECT_NE(ui::Forms::Find(QStringLiteral("frmMainData")), nullptr);
    // Row 1 is the link with kM2, whose name is 用語B.
    EXPECT_EQ(ui::Forms::All().back()->Caption(), QStringLiteral("定義画面 - 用語B"));

    // Now there is neither a selected nor a current row, so both commands can only say so.
    w->lsvLink->SetCurrentRow(-1);
    w->lsvLink->selectionModel()->clearSelection();
    AnswerOk(2);
    w->mnuLinkView->trigger();
    w->mnuLinkDelete->trigger();
    const QString none = QStringLiteral("LORIVEX システム運用部|データが選択されていません。");
    EXPECT_EQ(Boxes(), (QStringList{none, none}));

    // The double click opens the selected row's item.
    w->lsvLink->SetCurrentRow(0);
    // The signal is sent directly, which tests what the window does on it and not how the list
    // recognises a double click.
    Q_EMIT w->lsvLink->DblClick();
    EXPECT_EQ(ui::Forms::All().back()->Caption(), QStringLiteral("文献画面-文献A"));
}

TEST_F(RecordWindowTest, EmptyListsSayWhatIsMissing) {
    CreateRegisterForm(QStringLiteral("R"));
    frmRefDoc* w = SharedRefDocForm();
    // Viewing and deleting a link and deleting a category each give their own message.
    AnswerOk(3);
    w->mnuLinkView->trigger();
    // With an empty list the deletion says that there is no link. With rows in the list but none
    // chosen it would say that nothing is selected.
    w->mnuLinkDelete->trigger();
    w->mnuCategoryDelete->trigger();
    EXPECT_EQ(Boxes(),
              (QStringList{QStringLiteral("LORIVEX システム運用部|データが選択されていません。"),
                           QStringLiteral("LORIVEX システム運用部|リンクは存在しません。"),
                           QStringLiteral("LORIVEX|カテゴリが選択されていません。")}));
}

TEST_F(RecordWindowTest, AFailureOfShowDataFromTheLinkListIsReportedOnce) {
    auto* w = Shown<frmMainData>(kM1);
    grsMain.reset();  // ShowData reports under its own name; nothing escapes to the window
    // Row 1 is a definition, so showing it needs the table just taken away. Row 0 is a document
    // and would open.
    w->lsvLink->SetCurrentRow(1);
    AnswerOk();
    w->mnuLinkView->trigger();
    ASSERT_EQ(responder.msgBoxes().size(), 1u);
    // The place named is ShowData, not the menu handler that called it.
    EXPECT_TRUE(responder.msgBoxes()[0].text.contains(QStringLiteral("LOCATION : ShowData")));
}

TEST_F(RecordWindowTest, RightButtonPopsUpTheMenusOnlyInDisplayMode) {
    auto* w = Shown<frmMainData>(kM1);
    // Item views get their mouse events on the viewport, so the click is sent there and not to the
    // list itself.
    QTest::mouseClick(w->lsvLink->viewport(), Qt::RightButton);
    EXPECT_TRUE(w->mnuLink->isVisible());
    // Closed by hand, since an open popup menu would take the next click.
    w->mnuLink->hide();
    QTest::mouseClick(w->lsvCategory->viewport(), Qt::RightButton);
    EXPECT_TRUE(w->mnuCategory->isVisible());
    w->mnuCategory->hide();

    // The clicks are the same as before; only the mode has changed.
    SetFormMode(w, kRegisterMode);
    QTest::mouseClick(w->lsvLink->viewport(), Qt::RightButton);
    QTest::mouseClick(w->lsvCategory->viewport(), Qt::RightButton);
    EXPECT_FALSE(w->mnuLink->isVisible());
    EXPECT_FALSE(w->mnuCategory->isVisible());
}

}  // namespace

// The keys of a record window, in either kind: Ctrl+W closes it as its
// 本画面を閉じる does, F6 brings the main window forward and leaves it
// open, and its own Ctrl+F still opens its find bar, not the search window.
TEST_F(RecordWindowTest, CtrlWClosesF6GoesBackToTheMainWindowCtrlFFindsInside) {
    // F6 can only make the main window active if it is on screen.
    form->Show();
    for (const QString& id : {kM1, kR1}) {
        SCOPED_TRACE(id.toStdString());
        RecordWindow* w = id == kM1 ? static_cast<RecordWindow*>(Shown<frmMainData>(id))
                                    : static_cast<RecordWindow*>(Shown<frmRefDoc>(id));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_EQ(w->mnuDataClose->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
        EXPECT_EQ(w->mnuDataMain->shortcut(), QKeySequence(Qt::Key_F6));

        QTest::keyClick(w->txtFields[2].widget(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_NE(w->findChild<QWidget*>(QStringLiteral("FindBar")), nullptr);
        // The main window has a search of its own, and the key must not reach it while a record
        // window is in front.
        EXPECT_EQ(ui::Forms::Find(QStringLiteral("frmFind")), nullptr);

        QTest::keyClick(w->txtFields[2].widget(), Qt::Key_F6);
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        EXPECT_TRUE(w->isLoaded());

        // F6 has put the main window in front, so the record window is made active again before
        // its closing key is pressed.
        w->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w->txtFields[2].widget(), Qt::Key_W, Qt::ControlModifier);
        // No text was changed, so the window closes without a question that would need an answer.
        EXPECT_FALSE(w->isLoaded());
    }
}
