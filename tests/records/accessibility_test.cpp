// The record windows, the file registration window and the selection window
// as a screen reader reads them: role, caption, and every box, label and
// status panel with what it shows.

#include <gtest/gtest.h>

#include <QTest>
#include <QToolBar>

#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "records/frmDataSelect.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/frmRefFileEntry.h"
#include "support/recordtest.h"
#include "support/screenreader.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

const QList<QAccessible::Role> kShown = {QAccessible::Window, QAccessible::Dialog,
                                         QAccessible::StaticText, QAccessible::EditableText};

class RecordAccessibilityTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        kb.main = {{QStringLiteral("用語A"), kM1, QStringLiteral("定義A")}};
        kb.refDoc = {{QStringLiteral("文献A"), kR1, QStringLiteral("本文")}};
        OpenKb(kb);
    }
};

// The document window's size buttons say what they do: their captions
// ("12(L)") say nothing heard alone.
TEST_F(RecordAccessibilityTest, TheFontSizeButtonsAreNamedByWhatTheyDo) {
    RecordWindow* window = Shown<RecordWindow>(kR1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(screenreader::Walk(window, {QAccessible::Button}),
              (QStringList{QStringLiteral("Button|文字の大きさ 12 ポイント||"),
                           QStringLiteral("Button|文字の大きさ 10 ポイント||"),
                           QStringLiteral("Button|文字の大きさ 9 ポイント||")}));
}

// Each box is named by its label and described by its tool tip; the status
// panels are read by what they show, and the count once a box has the focus.
TEST_F(RecordAccessibilityTest, ARecordWindowIsReadWithItsBoxesLabelsAndPanels) {
    struct Case {
        QString id;
        QStringList heard;
        QStringList counts;  // announced as the name box and then the body get the focus
    };
    const Case cases[] = {
        {kM1,
         {QStringLiteral("Window|定義画面 - 用語A||"),
          QStringLiteral("EditableText|名称|用語A|データの名称(全角で25文字以内)"),
          QStringLiteral("EditableText|ID :|M-240101-001|"
                         "データのID｡データ登録時に自動的に生成されます｡"),
          QStringLiteral("EditableText|定義|定義A|データの定義(全角122文字以内)"),
          QStringLiteral("StaticText|名称||"), QStringLiteral("StaticText|ID :||"),
          QStringLiteral("StaticText|定義||"),
          QStringLiteral("StaticText|表示モード||現在の定義データ画面のステータスを表示します。"),
          QStringLiteral("StaticText|||選択されている項目の説明を表示します。")},
         {QStringLiteral("Count|名称：残り全角22.5文字"),
          QStringLiteral("Count|定義：残り全角124.5文字")}},
        {kR1,
         {QStringLiteral("Window|文献画面-文献A||"),
          QStringLiteral("EditableText|名称|文献A|文献の名称。最大入力数は全角で25文字です。"),
          QStringLiteral("EditableText|ID:|R-240101-001|"
                         "情報の認識符号｡情報登録時に自動的に生成されます｡"),
          QStringLiteral("EditableText|文献|本文|文献の内容。最大入力数は全角で32,768文字です。"),
          QStringLiteral("StaticText|名称||"), QStringLiteral("StaticText|ID:||"),
          QStringLiteral("StaticText|文献||"),
          QStringLiteral("StaticText|表示モード||現在の文献データ画面のステータスを表示します。"),
          QStringLiteral("StaticText|||入力可能文字数を表示します。")},
         {QStringLiteral("Count|名称：残り全角22.5文字"),
          QStringLiteral("Count|文献：残り全角32766文字")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        RecordWindow* window = Shown<RecordWindow>(c.id);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(QStringList{screenreader::Line(window)} + screenreader::Walk(window, kShown),
                  c.heard);
        screenreader::Listener listener;
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->txtFields[2].widget()->setFocus();
        EXPECT_EQ(listener.NameChanges(), c.counts);
        window->Unload();
    }
}

// The places of a search text are read as the panel that counts them, heard
// as it changes; the find bar is a tool bar named in Japanese, its box named
// by what it holds.
TEST_F(RecordAccessibilityTest, TheMatchesAndTheFindBarAreReadAndHeard) {
    RecordWindow* window = Shown<RecordWindow>(kR1);
    ASSERT_NE(window, nullptr);
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->ShowMatches(QStringLiteral("文"));
    EXPECT_EQ(screenreader::Read(window, QStringLiteral("Match")),
              QStringLiteral("StaticText|1/2件目||検索文字列の該当箇所を表示します。"));
    screenreader::Listener listener;
    QTest::keyClick(window->focusWidget(), Qt::Key_F3);
    EXPECT_TRUE(listener.NameChanges().contains(QStringLiteral("Match|2/2件目")))
        << listener.NameChanges().join(u'\n').toStdString();

    QTest::keyClick(window->focusWidget(), Qt::Key_F, Qt::ControlModifier);
    auto* bar = window->findChild<QToolBar*>(QStringLiteral("FindBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(QStringList{screenreader::Line(bar)} +
                  screenreader::Walk(bar, {QAccessible::Button, QAccessible::EditableText}),
              (QStringList{QStringLiteral("ToolBar|検索バー||"),
                           QStringLiteral("EditableText|検索文字列|文|検索文字列"),
                           QStringLiteral("Button|前へ||前の該当箇所 (Shift+F3)"),
                           QStringLiteral("Button|次へ||次の該当箇所 (F3)"),
                           QStringLiteral("Button|閉じる||検索バーを閉じる (Esc)")}));
    window->Unload();
}

// Opened from the main window the registration window is one window among
// others; opened to link an outside file it holds the record window and is
// read as a dialog.
TEST_F(RecordAccessibilityTest, TheFileRegistrationWindowIsADialogOnlyWhileItHoldsTheCaller) {
    const QStringList boxes = {
        QStringLiteral("EditableText|ファイルの指定||登録するファイルのパス（場所）を入力する。"),
        QStringLiteral("EditableText|ＩＤ|F-240506-001|")};
    form->mnuEntryRefFile->trigger();
    ui::Form* entry = ui::Forms::Find(QStringLiteral("frmRefFileEntry"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(screenreader::Line(entry), QStringLiteral("Window|ファイルデータ登録画面||"));
    EXPECT_EQ(screenreader::Walk(entry, {QAccessible::EditableText}), boxes);
    entry->Unload();

    QStringList heard;
    responder.onModal(QStringLiteral("frmRefFileEntry"), [&](ui::Form* f) {
        heard << screenreader::Line(f) << screenreader::Walk(f, {QAccessible::EditableText});
        f->Unload();
    });
    responder.answerMsgBox(ui::mb::Yes);  // an outside file
    Shown<frmMainData>(kM1)->mnuLinkRefFile->trigger();
    EXPECT_EQ(heard, QStringList{QStringLiteral("Dialog|ファイルデータ登録画面||")} + boxes);
}

// In link mode the selection window holds the record window: a dialog, named
// by the caption that asks for the link target, its panels read as shown.
TEST_F(RecordAccessibilityTest, TheSelectionWindowInLinkModeIsADialogNamedByItsCaption) {
    QStringList heard;
    responder.onModal(QStringLiteral("frmDataSelect"), [&](ui::Form* f) {
        heard << screenreader::Line(f)
              << screenreader::Walk(f, {QAccessible::StaticText, QAccessible::Button});
        f->Unload();
    });
    Shown<frmMainData>(kM1)->mnuLinkRefDoc->trigger();
    // The panels are described by their tool tips.
    EXPECT_EQ(
        heard,
        (QStringList{
            QStringLiteral("Dialog|データ選択画面 - リンク先を選択してください。||"),
            QStringLiteral("Button|OK||"), QStringLiteral("Button|Cancel||"),
            QStringLiteral("StaticText|リンクモード||現在の情報選択画面のモードを表示します。"),
            QStringLiteral("StaticText|表示情報||現在、表示している情報部。"),
            QStringLiteral("StaticText|表示データ数：1||表示されている情報数を表示します。")}));
}

}  // namespace
