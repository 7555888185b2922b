// Undo and redo through the main window: a series of different commands
// undone one by one leaves the file, table by table, as it was before each,
// and redone as it was after each; the captions name the command; an undo
// refuses when another instance changed the rows since; the history
// outlives the run; a history of another knowledge base is set aside.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "categories/classify.h"
#include "console/console.h"
#include "db/dbfile.h"
#include "links/links.h"
#include "platform/ui/dialogs.h"
#include "records/deletion.h"
#include "records/frmMainData.h"
#include "undotest.h"

namespace ui = platform::ui;
using namespace undotest;

namespace {

// The title and separator that come before the message in an entry of Boxes().
const QString kOperation = QStringLiteral("LORIVEX システム運用部|");

class UndoTest : public UndoFixture {
protected:
    // Gives the undo item first and the redo item second, each as its text with "|on" or "|off".
    // The state is refreshed first, so that the texts read are the current ones.
    QStringList Captions() const {
        form->ShowUndoState();
        auto state = [](const QAction* a) {
            return a->text() + (a->isEnabled() ? QStringLiteral("|on") : QStringLiteral("|off"));
        };
        return {state(form->mnuDataUndo), state(form->mnuDataRedo)};
    }
    QStringList ListNames() const {
        QStringList names;
        for (int r = 0; r < form->lsvData->Count(); ++r) names << form->lsvData->Text(r);
        return names;
    }
};

TEST_F(UndoTest, ASeriesOfCommandsIsUndoneAndRedoneTableByTable) {
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("元に戻す(&U)|off"),
                                       QStringLiteral("やり直し(&Y)|off")}));
    // This window stays open through the whole series, so that undo and redo can be seen to reach
    // a record already on the screen.
    frmMainData* window = Shown<frmMainData>(kM3);
    ASSERT_NE(window, nullptr);
    // states[i] is the file before commands[i] and states[i + 1] the file after it: five commands
    // give six states.
    std::vector<std::map<QString, QStringList>> states{FileTables(KbPath())};
    const struct {
        const char* label;
        std::function<void()> run;
    } commands[] = {
        {"カテゴリ作成 新分類",
         [&] {
             SelectNode(QStringLiteral("B"));
             // The answers are queued before the trigger, because the command asks for them while
             // it runs.
             responder.answerMsgBox(ui::mb::OK);
             responder.answerInputBox(QStringLiteral("新分類"));
             form->mnuCategoryEntry->trigger();
         }},
        {"リンク 用語B と 用語C", [] { LinkData(kM2, kM3, kLinkSilent); }},
        {"分類 分類B", [] { ClassifyCategory(QStringLiteral("B"), kM3); }},
        {"データ更新 用語C",
         [&] {
             window->txtFields[2].SetText(QStringLiteral("新しい定義"));
             responder.answerMsgBox(ui::mb::OK);
             window->mnuDataUpdate->trigger();
         }},
        {"データ削除 用語A", [] { DeleteData(kM1, kDeleteSilent); }},
    };
    for (const auto& c : commands) {
        c.run();
        states.push_back(FileTables(KbPath()));
        // A command that changed nothing would make the later comparison of its undo pass without
        // proving anything.
        EXPECT_NE(states.back(), states[states.size() - 2]) << c.label;
        EXPECT_EQ(Captions()[0], QStringLiteral("元に戻す(&U): ") + QString::fromUtf8(c.label) +
                                     QStringLiteral("|on"));
    }
    // The list is filled here for the last time by the test itself; what it shows after the undo
    // below is the work of the undo.
    SelectNode(QStringLiteral("DIV"));
    form->SetDataList();
    EXPECT_FALSE(ListNames().contains(QStringLiteral("用語A")));

    // The index is signed so that the loop can end below zero. It starts at 4, the deletion, whose
    // undo must give states[4], the file just before it.
    for (int i = int(std::size(commands)) - 1; i >= 0; --i) {
        SCOPED_TRACE(commands[i].label);
        form->mnuDataUndo->trigger();
        EXPECT_EQ(FileTables(KbPath()), states[std::size_t(i)]);
        EXPECT_EQ(Captions()[1], QStringLiteral("やり直し(&Y): ") +
                                     QString::fromUtf8(commands[i].label) + QStringLiteral("|on"));
        // The deletion is undone first, and its item must be back in the list without a reload by
        // the test.
        if (i == 4) {
            EXPECT_TRUE(ListNames().contains(QStringLiteral("用語A")));
        }
        // The open record window follows its item.
        if (i == 3) {
            // Command 3 was the update made in this window, so its undo must put the old
            // definition back into the field.
            EXPECT_EQ(window->txtFields[2].Text(), QStringLiteral("定義C"));
        }
    }
    EXPECT_EQ(Captions()[0], QStringLiteral("元に戻す(&U)|off"));
    // With all five commands undone, one more undo has only a message to show, and this answers
    // it.
    responder.answerMsgBox(ui::mb::OK);
    ExecuteSystemCommand(*form, QStringLiteral("UNDO"));
    EXPECT_EQ(Boxes().last(), kOperation + QStringLiteral("元に戻せる操作はありません。"));

    // Redo runs forwards and through the console command, where the undo used the menu: after
    // commands[i] the file must equal states[i + 1].
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        SCOPED_TRACE(commands[i].label);
        ExecuteSystemCommand(*form, QStringLiteral("REDO"));
        EXPECT_EQ(FileTables(KbPath()), states[i + 1]);
    }
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("元に戻す(&U): データ削除 用語A|on"),
                                       QStringLiteral("やり直し(&Y)|off")}));
    // The redone update shows in the open window too.
    EXPECT_EQ(window->txtFields[2].Text(), QStringLiteral("新しい定義"));
}

TEST_F(UndoTest, AChangeMadeElsewhereSinceMakesTheUndoRefuseAndChangeNothing) {
    LinkData(kM2, kM3, kLinkSilent);
    // Removes the link that the command has just made, so the undo no longer finds the data as the
    // command left it.
    ElsewhereRun(KbPath(),
                 "DELETE FROM Link WHERE Link_Object_ID = 'M-240101-002' AND "
                 "Object_ID = 'M-240101-003'");
    // Taken after the outside change, so that the comparison shows what the refused undo itself
    // did to the file.
    const auto before = FileTables(KbPath());
    responder.answerMsgBox(ui::mb::OK);
    form->mnuDataUndo->trigger();
    EXPECT_EQ(Boxes().last(),
              kOperation + QStringLiteral("「リンク 用語B と 用語C」を元に戻せません。\r\n"
                                          "その後に同じデータが変更されています。"));
    EXPECT_EQ(FileTables(KbPath()), before);
    // A refused undo is not used up: the same command is still offered.
    EXPECT_EQ(Captions()[0], QStringLiteral("元に戻す(&U): リンク 用語B と 用語C|on"));
}

TEST_F(UndoTest, TheHistoryOutlivesTheRunAndStartsAtTheFirstChange) {
    // Opening writes no history; the first change starts it.
    EXPECT_FALSE(QFile::exists(HistoryFile()));
    const auto before = FileTables(KbPath());
    DeleteData(kM2, kDeleteSilent);
    EXPECT_TRUE(QFile::exists(HistoryFile()));
    // Opening the file again stands for the next run; the undo offered afterwards has to come from
    // the history that was kept.
    ASSERT_TRUE(OpenDbFile(path(QStringLiteral("kb.mdb"))));
    EXPECT_EQ(Captions()[0], QStringLiteral("元に戻す(&U): データ削除 用語B|on"));
    form->mnuDataUndo->trigger();
    EXPECT_EQ(FileTables(KbPath()), before);
}

TEST_F(UndoTest, AHistoryOfAnotherKnowledgeBaseIsSetAsideNeverApplied) {
    // The same rows in another file, changed there: its history names a
    // link this file never had.
    const QString ours = path(QStringLiteral("kb.mdb"));
    // Copied before any change, so both files hold the same rows and Object_IDs, and the foreign
    // history would look plausible here.
    ASSERT_TRUE(QFile::copy(ours, path(QStringLiteral("other.mdb"))));
    ASSERT_TRUE(OpenDbFile(path(QStringLiteral("other.mdb"))));
    LinkData(kM2, kM3, kLinkSilent);
    ASSERT_TRUE(OpenDbFile(ours));
    // QFile::copy does not overwrite, so this also relies on the file having no history of its own
    // yet.
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("other.lorivex-history")), HistoryFile()));
    QFile copy(HistoryFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray bytes = copy.readAll();
    copy.close();

    // This second open is the one that meets the foreign history.
    ASSERT_TRUE(OpenDbFile(ours));
    EXPECT_FALSE(QFile::exists(HistoryFile()));
    // The middle of the name varies, so it is matched by a pattern; exactly one file must fit,
    // with its bytes unchanged.
    const QStringList aside =
        QDir(dir()).entryList({QStringLiteral("kb.stray-*.lorivex-history")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(path(aside.front()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
    EXPECT_EQ(Captions()[0], QStringLiteral("元に戻す(&U)|off"));

    // A history of its own from the next change on.
    const auto before = FileTables(ours);
    // One change and one undo must leave nothing more to undo, which shows that no entry of the
    // foreign history lies beneath the new one.
    DeleteData(kM1, kDeleteSilent);
    form->mnuDataUndo->trigger();
    EXPECT_EQ(FileTables(ours), before);
    EXPECT_EQ(Captions()[0], QStringLiteral("元に戻す(&U)|off"));
}

}  // namespace
