// The rows of Link and Category only ever point at items and categories that
// are stored: a window whose item was deleted, a link target or a category
// that vanished, here or in another instance, says so once and writes
// nothing, so that no later item inherits what was meant for a gone one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/globals.h"
#include "categories/frmCategory.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "records/frmDataSelect.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/recordforms.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// Registered today: the next definition of the day would get its Object_ID
// again once it is gone.
const QString kTerm = QStringLiteral("M-240506-001");
const QString kNotFoundM = QStringLiteral("定義|指定されたデータが見つかりませんでした。");

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class ReferencesTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        kb.main = {{QStringLiteral("甲用語"), kTerm, QStringLiteral("甲の定義")},
                   {QStringLiteral("乙用語"), kM2, QStringLiteral("乙の定義")}};
        kb.refDoc = {{QStringLiteral("文献一"), kR1, QStringLiteral("本文")}};
        kb.categoryId = {{QStringLiteral("B"), QStringLiteral("数学")}};
        OpenKb(kb);
    }

    int RowOf(const QString& name) const {
        for (int row = 0; row < form->lsvData->Count(); ++row)
            if (form->lsvData->Text(row) == name) return row;
        return -1;
    }
    QPoint RowPoint(int row) const {
        return form->lsvData->visualRect(form->lsvData->model()->index(row, 0)).center();
    }
    frmMainData* WindowOf(const QString& id) const {
        for (ui::Form* f : ui::Forms::All())
            if (auto* w = qobject_cast<frmMainData*>(f); w && w->ObjectID() == id) return w;
        return nullptr;
    }

    // 甲用語 opened by a double click in the main list, then deleted from
    // the main list (Delete, OK) while its window stays open.
    frmMainData* OpenThenDeleteFromTheList() {
        form->Show();
        SelectNode(QStringLiteral("M_DIV"));
        form->SetDataList();
        Settle();
        QTest::mouseDClick(form->lsvData->viewport(), Qt::LeftButton, {},
                           RowPoint(RowOf(QStringLiteral("甲用語"))));
        frmMainData* w = WindowOf(kTerm);
        if (!w) return nullptr;
        EXPECT_EQ(w->Caption(), QStringLiteral("定義画面 - 甲用語"));
        form->Show();
        form->lsvData->SetCurrentRow(RowOf(QStringLiteral("甲用語")));
        AnswerOk();  // the question
        QTest::keyClick(form->lsvData, Qt::Key_Delete);
        EXPECT_EQ(Stored(QStringLiteral("Main")).size(), 1u);
        EXPECT_TRUE(w->isLoaded());
        responder.clearRecords();
        return w;
    }

    // 分類 › カテゴリに分類 › 数学 › OK.
    void ClassifyIntoMathematics(frmMainData* w) {
        responder.onModal(QStringLiteral("frmCategory"), [](ui::Form* f) {
            auto* picker = qobject_cast<frmCategory*>(f);
            picker->tvwCategory->Select(QStringLiteral("B"));
            picker->cmdOK->click();
        });
        w->mnuCategoryEntry->trigger();
    }

    // リンク › 文献データ › 文献一 (OK in the selection window).
    void LinkToTheFirstDocument(frmMainData* w) {
        responder.onModal(QStringLiteral("frmDataSelect"), [](ui::Form* f) {
            auto* select = qobject_cast<frmDataSelect*>(f);
            select->lsvData->SetCurrentRow(0);
            select->cmdOK->click();
            // Whatever happened, the user leaves the selection.
            if (select->isLoaded()) select->cmdCancel->click();
        });
        w->mnuLinkRefDoc->trigger();
    }
};

TEST_F(ReferencesTest, AWindowOfADeletedItemSaysSoAndWritesNothing) {
    frmMainData* w = OpenThenDeleteFromTheList();
    ASSERT_NE(w, nullptr);

    AnswerOk();
    ClassifyIntoMathematics(w);
    EXPECT_EQ(Boxes(), QStringList{kNotFoundM});
    EXPECT_TRUE(Stored(QStringLiteral("Category")).empty());
    EXPECT_EQ(w->lsvCategory->Count(), 0);

    responder.clearRecords();
    AnswerOk();
    LinkToTheFirstDocument(w);
    EXPECT_EQ(Boxes(), QStringList{kNotFoundM});
    EXPECT_TRUE(Stored(QStringLiteral("Link")).empty());
    EXPECT_EQ(w->lsvLink->Count(), 0);

    // The next definition of the day takes the Object_ID again and inherits
    // nothing.
    w->Unload();
    responder.clearRecords();
    CreateRegisterForm(QStringLiteral("M"));
    frmMainData* entry = SharedMainDataForm();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ObjectID(), kTerm);
    entry->txtFields[0].SetText(QStringLiteral("丙用語"));
    entry->txtFields[2].SetText(QStringLiteral("丙の定義"));
    AnswerOk();
    entry->mnuDataEntry->trigger();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX|本データを登録しました。")});
    EXPECT_EQ(testsupport::Rows(entry->lsvLink), QStringList{});
    EXPECT_EQ(testsupport::Rows(entry->lsvCategory, 1), QStringList{});
    EXPECT_TRUE(Stored(QStringLiteral("Link")).empty());
    EXPECT_TRUE(Stored(QStringLiteral("Category")).empty());
}

}  // namespace
