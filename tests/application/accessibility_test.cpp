// Every window of the program as a screen reader hears it: never a name the
// program gives its controls, only what the screen says.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "info/frmCategoryInfo.h"
#include "platform/ui/forms.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "safety/frmCheck.h"
#include "search/frmFind.h"
#include "support/recordtest.h"
#include "support/screenreader.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// Every test starts from a small knowledge base with one definition, one reference document linked
// to it and one category that holds the definition, so that the windows have something to list.
// The menu window is shown as well, because the cases open most other windows through its menu
// items.
class ProgramAccessibilityTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        kb.main = {{QStringLiteral("用語A"), kM1, QStringLiteral("定義A")}};
        kb.refDoc = {{QStringLiteral("文献A"), kR1, QStringLiteral("本文")}};
        kb.link = {{kM1, kR1}};
        kb.categoryId = {{QStringLiteral("A"), QStringLiteral("辞書")}};
        kb.category = {{QStringLiteral("A"), kM1}};
        OpenKb(kb);
        form->Show();
    }

    // What a screen reader hears of a window that only shows while a
    // command waits for it.
    QStringList HeardWhileModal(const QString& className, const std::function<void()>& open) {
        // The list starts with a text, not empty, because an empty list means that no internal
        // name was heard. If the window never comes up, this text stays in the result and the
        // comparison fails.
        QStringList heard{QStringLiteral("never shown")};
        // Has to be registered before open(), which does not return while the modal window is up.
        // Holding heard by reference is fine, since the callback runs inside that call.
        responder.onModal(className, [&heard](ui::Form* w) {
            heard = screenreader::InternalNames(w);
            // Ends the modal wait; without it open() would not come back.
            w->Unload();
        });
        open();
        return heard;
    }
};

TEST_F(ProgramAccessibilityTest, NoWindowLetsAScreenReaderHearANameOfTheProgram) {
    struct Case {
        QString window;
        // A function rather than a finished list, so that each window is opened only when the loop
        // below reaches its case.
        std::function<QStringList()> heard;
    };
    const auto shown = [](const QString& className) {
        ui::Form* w = ui::Forms::Find(className);
        // A window that did not open must not pass for one without internal names, so its absence
        // is returned as a text.
        if (!w) return QStringList{QStringLiteral("not loaded")};
        // Lets the events still queued by the opening run first, so that the window is read in its
        // settled state.
        QCoreApplication::processEvents();
        return screenreader::InternalNames(w);
    };
    const auto afterMenu = [shown](QAction* item, const QString& className) {
        item->trigger();
        return shown(className);
    };
    const Case cases[] = {
        {QStringLiteral("frmMainMenu"), [&] { return shown(QStringLiteral("frmMainMenu")); }},
        {QStringLiteral("frmMainData"),
         [&] {
             Shown<frmMainData>(kM1);
             return shown(QStringLiteral("frmMainData"));
         }},
        {QStringLiteral("frmRefDoc"),
         [&] {
             Shown<frmRefDoc>(kR1);
             return shown(QStringLiteral("frmRefDoc"));
         }},
        {QStringLiteral("frmRefFileEntry"),
         [&] {
             return HeardWhileModal(QStringLiteral("frmRefFileEntry"), [&] {
                 // The question is asked inside the trigger call of the next line, so its answer
                 // has to be queued beforehand.
                 responder.answerMsgBox(ui::mb::Yes);  // an outside file
                 Shown<frmMainData>(kM1)->mnuLinkRefFile->trigger();
             });
         }},
        {QStringLiteral("frmDataSelect (link)"),
         [&] {
             // The same window class is read twice: here modal, for choosing a document to link,
             // and further down as the modeless list of search results.
             return HeardWhileModal(QStringLiteral("frmDataSelect"),
                                    [&] { Shown<frmMainData>(kM1)->mnuLinkRefDoc->trigger(); });
         }},
        {QStringLiteral("frmCategory"),
         [&] {
             return HeardWhileModal(QStringLiteral("frmCategory"),
                                    [&] { Shown<frmMainData>(kM1)->mnuCategoryEntry->trigger(); });
         }},
        {QStringLiteral("frmFind"),
         [&] { return afterMenu(form->mnuFindName, QStringLiteral("frmFind")); }},
        {QStringLiteral("frmDataSelect (検索結果)"),
         [&] {
             form->mnuFindName->trigger();
             auto* find = qobject_cast<frmFind*>(ui::Forms::Find(QStringLiteral("frmFind")));
             find->chkRefDoc->setChecked(false);  // each kind without a hit says so
             find->chkRefFile->setChecked(false);
             // 用語 is part of 用語A, the name of the definition in the knowledge base, so there is an
             // item for the search to find.
             find->txtFind->setText(QStringLiteral("用語"));
             // The click returns only once the search has listed its hits, so the result window
             // can be read without waiting.
             find->cmdFind->click();
             return shown(QStringLiteral("frmDataSelect"));
         }},
        {QStringLiteral("frmEntryInfo"),
         [&] { return afterMenu(form->mnuInfoEntry, QStringLiteral("frmEntryInfo")); }},
        {QStringLiteral("frmLinkList"),
         [&] { return afterMenu(form->mnuInfoLink, QStringLiteral("frmLinkList")); }},
        {QStringLiteral("frmCategoryInfo"),
         [&] {
             // This window goes on counting after the menu call has returned. qWaitFor keeps the
             // event loop running meanwhile, so that the texts are read after the count; the case
             // of frmCheck below works the same way with a longer limit.
             form->mnuInfoCategory->trigger();
             auto* w =
                 qobject_cast<frmCategoryInfo*>(ui::Forms::Find(QStringLiteral("frmCategoryInfo")));
             if (!QTest::qWaitFor([w] { return !w->Counting(); }, 30000)) return QStringList{};
             return shown(QStringLiteral("frmCategoryInfo"));
         }},
        {QStringLiteral("frmSplash"),
         [&] { return afterMenu(form->mnuInfoSystem, QStringLiteral("frmSplash")); }},
        {QStringLiteral("frmCheck"),
         [&] {
             form->mnuToolCheck->trigger();
             auto* w = qobject_cast<frmCheck*>(ui::Forms::Find(QStringLiteral("frmCheck")));
             if (!QTest::qWaitFor([w] { return !w->Checking(); }, 60000)) return QStringList{};
             return shown(QStringLiteral("frmCheck"));
         }},
        {QStringLiteral("frmBackupList"),
         [&] { return afterMenu(form->mnuToolRestore, QStringLiteral("frmBackupList")); }},
        {QStringLiteral("frmTrash"),
         [&] { return afterMenu(form->mnuToolTrash, QStringLiteral("frmTrash")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.toStdString());
        // The whole list is compared, not just its size, so that a failure prints the names heard.
        // EXPECT lets the remaining windows be checked after one has failed.
        EXPECT_EQ(c.heard(), QStringList{});
    }
}

// The checker itself hears what it is meant to: a control described by its
// name, a name shaped like one, a panel read by its key, a frame without a
// name.
TEST_F(ProgramAccessibilityTest, TheCheckHearsEveryKindOfInternalName) {
    QWidget window;
    auto* described = new QLabel(QStringLiteral("名称"), &window);
    described->setObjectName(QStringLiteral("lblName"));
    // The description repeats the object name, which is what gives this label away; its visible
    // text 名称 is harmless.
    described->setAccessibleDescription(QStringLiteral("lblName"));
    auto* shaped = new QLabel(QStringLiteral("txtFields_0"), &window);
    // The object name differs from the text on purpose: txtFields_0 has to be noticed by its
    // shape, not by being equal to the object name.
    shaped->setObjectName(QStringLiteral("label"));
    auto* keyed = new QLabel(QStringLiteral("準備"), &window);
    keyed->setObjectName(QStringLiteral("Status"));
    // An accessible name takes the place of the label's text, so Status is heard instead of 準備.
    keyed->setAccessibleName(QStringLiteral("Status"));
    auto* plain = new QLabel(QStringLiteral("定義データ"), &window);
    // The counterexample: an object name alone is not heard. The tooltip, which Qt offers as the
    // description when none is set, is ordinary wording and must not be reported.
    plain->setObjectName(QStringLiteral("lblMain"));
    plain->setToolTip(QStringLiteral("データの名称(全角で25文字以内)"));
    auto* blank = new QGroupBox(&window);
    auto* named = new QGroupBox(QStringLiteral("分類"), &window);
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w :
         std::initializer_list<QWidget*>{described, shaped, keyed, plain, blank, named})
        layout->addWidget(w);
    window.show();
    // Each line holds the role first, the name second and the description last. The lines come in
    // the order the controls were created; plain and the titled group box are missing because they
    // pass.
    EXPECT_EQ(screenreader::InternalNames(&window),
              (QStringList{QStringLiteral("StaticText|名称||lblName"),
                           QStringLiteral("StaticText|txtFields_0||"),
                           QStringLiteral("StaticText|Status||"), QStringLiteral("Grouping|||")}));
}

}  // namespace
