// The places of a search text marked in a record window: from the search
// (ShowMatches), stepped through with F3 and Shift+F3, and typed in the find
// bar that Ctrl+F opens; the texts and what counts as edited stay as they are.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QTest>
#include <QToolBar>

#include "platform/ui/forms.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/recordforms.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

const QColor kMark(0xFF, 0xE0, 0x5C);

class MatchMarksTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        kb.main = {{QStringLiteral("検索語"), kM1, QStringLiteral("検索の定義、ｹﾝｻｸの定義")}};
        kb.refDoc = {{QStringLiteral("検索と検索"), kR1,
                      QStringLiteral("本文の検索\r\n二行目のケンサクとけんさく、ｹﾝｻｸ")}};
        OpenKb(kb);
    }

    // The item's window, shown and active; nullptr when it does not come up.
    RecordWindow* OnScreen(const QString& id) {
        RecordWindow* w = Shown<RecordWindow>(id);
        if (!w) return nullptr;
        w->Show();
        return QTest::qWaitForWindowActive(w) ? w : nullptr;
    }
    // The status of the places, "" while the window shows none.
    static QString Status(RecordWindow* w) {
        QLabel* panel = w->sbStatus->Panel(QStringLiteral("Match"));
        return panel && panel->isVisibleTo(w) ? panel->text() : QString();
    }
    // The marked places of the body as "start+length".
    static QStringList BodyMarks(RecordWindow* w) {
        QStringList marks;
        for (const auto& s : w->txtFields[2].plain()->extraSelections())
            marks << QStringLiteral("%1+%2")
                         .arg(s.cursor.selectionStart())
                         .arg(s.cursor.selectionEnd() - s.cursor.selectionStart());
        return marks;
    }
    // What is selected, in the box that holds the selection.
    static QString Selected(RecordWindow* w) {
        if (w->txtFields[0].line()->hasSelectedText())
            return QStringLiteral("名称:") + w->txtFields[0].line()->selectedText();
        const QTextCursor c = w->txtFields[2].plain()->textCursor();
        return c.hasSelection()
                   ? QStringLiteral("本文:%1:").arg(c.selectionStart()) + c.selectedText()
                   : QString();
    }
    // Whether the name box shows a mark: its pixels, as painted.
    static bool NameMarked(RecordWindow* w) {
        const QImage image = w->txtFields[0].widget()->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == kMark) return true;
        return false;
    }
    // Japanese comes in through the input method, committed at once.
    static void Type(QWidget* box, const QString& text) {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(box, &commit);
    }
    static void Key(RecordWindow* w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = w->focusWidget() ? w->focusWidget() : w;
        QTest::keyClick(target, key, modifiers);
    }
};

// Every place in the name and the body, as the search folds (width, case and
// on request kana), the first selected; F3 and Shift+F3 go round.
TEST_F(MatchMarksTest, ShowMatchesMarksEveryPlaceAndStepsRoundWithF3) {
    RecordWindow* w = OnScreen(kR1);
    ASSERT_NE(w, nullptr);
    w->ShowMatches(QStringLiteral("検索"));
    EXPECT_EQ(Status(w), QStringLiteral("1/3件目"));
    EXPECT_EQ(Selected(w), QStringLiteral("名称:検索"));
    EXPECT_EQ(BodyMarks(w), QStringList{QStringLiteral("3+2")});
    EXPECT_TRUE(NameMarked(w));  // the second place, beside the selected first

    const QStringList steps[] = {
        {QStringLiteral("2/3件目"), QStringLiteral("名称:検索")},
        {QStringLiteral("3/3件目"), QStringLiteral("本文:3:検索")},
        {QStringLiteral("1/3件目"), QStringLiteral("名称:検索")},
    };
    for (const QStringList& step : steps) {
        Key(w, Qt::Key_F3);
        EXPECT_EQ(QStringList({Status(w), Selected(w)}), step);
    }
    Key(w, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(QStringList({Status(w), Selected(w)}),
              QStringList({QStringLiteral("3/3件目"), QStringLiteral("本文:3:検索")}));
    EXPECT_EQ(w->txtFields[2].plain()->textCursor().position(), 5);

    // Width and kana, as asked; a text found nowhere says so.
    w->ShowMatches(QStringLiteral("けんさく"));
    EXPECT_EQ(BodyMarks(w), QStringList{QStringLiteral("15+4")});
    w->ShowMatches(QStringLiteral("けんさく"), {.kana = true});
    EXPECT_EQ(BodyMarks(w), (QStringList{"10+4", "15+4", "20+4"}));
    EXPECT_EQ(Status(w), QStringLiteral("1/3件目"));
    EXPECT_FALSE(NameMarked(w));
    w->ShowMatches(QStringLiteral("なし"));
    EXPECT_EQ(Status(w), QStringLiteral("見つかりません"));
    EXPECT_TRUE(BodyMarks(w).isEmpty());

    // Nothing of it is an edit: the window closes without a question.
    EXPECT_EQ(w->txtFields[0].Text(), QStringLiteral("検索と検索"));
    EXPECT_TRUE(w->Unload());
    EXPECT_TRUE(Boxes().isEmpty());
}

// An edit takes the marks away; the next F3 marks the text as it is then and
// goes on from the cursor.
TEST_F(MatchMarksTest, AnEditTakesTheMarksAwayAndF3MarksAnew) {
    RecordWindow* w = OnScreen(kR1);
    ASSERT_NE(w, nullptr);
    w->ShowMatches(QStringLiteral("検索"));
    Key(w, Qt::Key_F3);
    Key(w, Qt::Key_F3);
    ASSERT_EQ(Selected(w), QStringLiteral("本文:3:検索"));
    Type(w->txtFields[2].plain(), QStringLiteral("検索"));  // replaces the selection
    EXPECT_TRUE(BodyMarks(w).isEmpty());
    EXPECT_FALSE(NameMarked(w));
    EXPECT_EQ(Status(w), QString());

    w->txtFields[2].plain()->moveCursor(QTextCursor::Start);
    Key(w, Qt::Key_F3);
    EXPECT_EQ(Status(w), QStringLiteral("3/3件目"));
    EXPECT_EQ(Selected(w), QStringLiteral("本文:3:検索"));
    EXPECT_TRUE(NameMarked(w));
}

// Ctrl+F opens the bar in either window; typing marks, Enter and Shift+Enter
// step, Esc closes the bar and takes the marks away, not the window.
TEST_F(MatchMarksTest, TheFindBarMarksWhatIsTypedAndEscClosesIt) {
    for (const QString& id : {kM1, kR1}) {
        SCOPED_TRACE(id.toStdString());
        RecordWindow* w = OnScreen(id);
        ASSERT_NE(w, nullptr);
        w->txtFields[2].widget()->setFocus();
        Key(w, Qt::Key_F, Qt::ControlModifier);
        auto* bar = w->findChild<QToolBar*>(QStringLiteral("FindBar"));
        auto* box = w->findChild<QLineEdit*>(QStringLiteral("txtFind"));
        ASSERT_TRUE(bar && box);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(w->focusWidget(), box);

        Type(box, QStringLiteral("ｹﾝｻｸ"));
        EXPECT_EQ(Status(w), id == kM1 ? QStringLiteral("1/1件目") : QStringLiteral("1/2件目"));
        EXPECT_EQ(w->focusWidget(), box);
        box->clear();
        Type(box, QStringLiteral("検索"));
        const QString total = id == kM1 ? QStringLiteral("2") : QStringLiteral("3");
        EXPECT_EQ(Status(w), "1/" + total + "件目");
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(Status(w), "2/" + total + "件目");
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(Status(w), total + "/" + total + "件目");
        EXPECT_EQ(w->focusWidget(), box);
        Type(box, QStringLiteral("語"));
        EXPECT_EQ(Status(w),
                  id == kM1 ? QStringLiteral("1/1件目") : QStringLiteral("見つかりません"));

        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_TRUE(w->isLoaded());
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(Status(w), QString());
        EXPECT_FALSE(NameMarked(w));
        EXPECT_EQ(w->focusWidget(), w->txtFields[2].widget());
        // Opened again, it has the last text, ready to be typed over.
        Key(w, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(box->selectedText(), QStringLiteral("検索語"));
        EXPECT_TRUE(w->Unload());
    }
    EXPECT_TRUE(Boxes().isEmpty());
}

// What the search window calls: the item shown with its places marked.
TEST_F(MatchMarksTest, ShowDataWithMatchesShowsTheItemAndItsPlaces) {
    ShowDataWithMatches(kM1, QStringLiteral("ケンサク"), {.kana = true});
    auto* w = Shown<frmMainData>(kM1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Status(w), QStringLiteral("1/1件目"));
    EXPECT_EQ(Selected(w), QStringLiteral("本文:6:ｹﾝｻｸ"));
    EXPECT_EQ(BodyMarks(w), QStringList{QStringLiteral("6+4")});
}

}  // namespace
