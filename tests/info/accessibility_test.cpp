// The information windows as a screen reader reads them: the registration
// counts, the link overview and the version display.

#include <gtest/gtest.h>

#include "app/frmSplash.h"
#include "info/frmEntryInfo.h"
#include "info/frmLinkList.h"
#include "platform/ui/forms.h"
#include "support/recordtest.h"
#include "support/screenreader.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// The numbers expected below come from this data: two definitions, one document, no files and one
// link between the first definition and the document.
class InfoAccessibilityTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        kb.main = {{QStringLiteral("用語A"), kM1, QStringLiteral("定義A")},
                   {QStringLiteral("用語B"), kM2, QStringLiteral("定義B")}};
        kb.refDoc = {{QStringLiteral("文献A"), kR1, QStringLiteral("本文")}};
        kb.link = {{kM1, kR1}};
        OpenKb(kb);
    }
};

// Each window is a window named by its caption (the version display, which
// has none, by its own name), and every count it shows is read as shown.
TEST_F(InfoAccessibilityTest, EachInformationWindowIsReadWithTheValuesItShows) {
    // Only elements with these roles are compared, so the expected lists leave out containers and
    // other parts of a window.
    const QList<QAccessible::Role> shown = {QAccessible::StaticText, QAccessible::TreeItem,
                                            QAccessible::Button};
    struct Case {
        QAction* menu;
        QString className;
        QStringList heard;
    };
    // A line holds the role, the spoken name, a field that is empty in all these cases, and the
    // object name where there is one. The total of 3 is 2 + 1 + 0 from the rows above it. The
    // single link is heard as six tree items: name and kind of each end, then the two ids.
    const Case cases[] = {
        {form->mnuInfoEntry,
         QStringLiteral("frmEntryInfo"),
         {QStringLiteral("Window|LORIVEX データ登録状況表示画面||"),
          QStringLiteral("StaticText|定義データ 登録数||lblMain"),
          QStringLiteral("StaticText|2||lblMainCount"),
          QStringLiteral("StaticText|文献データ 登録数||lblRefDoc"),
          QStringLiteral("StaticText|1||lblRefDocCount"),
          QStringLiteral("StaticText|ファイルデータ 登録数||lblRefFile"),
          QStringLiteral("StaticText|0||lblRefFileCount"),
          QStringLiteral("StaticText|全データ 登録数||lblAll"),
          QStringLiteral("StaticText|3||lblAllCount")}},
        {form->mnuInfoLink,
         QStringLiteral("frmLinkList"),
         {QStringLiteral("Window|リンク情報表示画面||"), QStringLiteral("TreeItem|用語A||"),
          QStringLiteral("TreeItem|定義||"), QStringLiteral("TreeItem|文献A||"),
          QStringLiteral("TreeItem|文献||"), QStringLiteral("TreeItem|M-240101-001||"),
          QStringLiteral("TreeItem|R-240101-001||"),
          QStringLiteral("StaticText|現在の情報リンク総数 ：  1||lblCount"),
          QStringLiteral("Button|リンク削除||cmdLinkDelete")}},
        {form->mnuInfoSystem,
         QStringLiteral("frmSplash"),
         {QStringLiteral("Window|LORIVEX 起動画面||"), QStringLiteral("StaticText|LORIVEX||"),
          QStringLiteral(
              "StaticText|Library Of Reference, Information, Vocabulary and EXplanation||"),
          QStringLiteral("StaticText|参照・情報・語彙・解説のライブラリ||"),
          QStringLiteral("StaticText|Developed by VELMIRA||"),
          QStringLiteral("StaticText|System Ver.1.30 (Ver.2.00β)||"),
          QStringLiteral("Button|閉じる(C)||")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className.toStdString());
        c.menu->trigger();
        ui::Form* w = ui::Forms::Find(c.className);
        // The window is found by its class name after the menu item ran; without it the lines
        // below would use a null pointer.
        ASSERT_NE(w, nullptr);
        // The window's own line is put in front, as the expected lists begin with it and go on
        // with its contents.
        EXPECT_EQ(QStringList{screenreader::Line(w)} + screenreader::Walk(w, shown), c.heard);
    }
}

// The link count is read anew when a deletion lowers it.
TEST_F(InfoAccessibilityTest, TheLinkCountIsAnnouncedAsItChanges) {
    form->mnuInfoLink->trigger();
    auto* w = qobject_cast<frmLinkList*>(ui::Forms::Find(QStringLiteral("frmLinkList")));
    ASSERT_NE(w, nullptr);
    // Listening starts after the window is open, so the names set while it was being built are not
    // among the changes.
    screenreader::Listener listener;
    // The answers are queued before the click because the boxes come up while it is being handled:
    // first the confirmation, then the two messages.
    responder.answerMsgBox(ui::mb::Yes);
    AnswerOk(2);  // the deletion report and the empty table
    w->cmdLinkDelete->click();
    // The filter keeps the changes of the count label alone. Exactly one is expected, from 1 to 0,
    // so a repeated announcement would fail as well.
    EXPECT_EQ(listener.NameChanges().filter(QStringLiteral("lblCount|")),
              QStringList{QStringLiteral("lblCount|現在の情報リンク総数 ：  0")});
}

}  // namespace
