// The classification overview: its rows in the tree's order with their
// counts, the choice of a row, Esc, and another knowledge base opened.

#include "info/frmCategoryInfo.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "app/globals.h"
#include "platform/ui/forms.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

frmCategoryInfo* Overview() {
    return qobject_cast<frmCategoryInfo*>(ui::Forms::Find(QStringLiteral("frmCategoryInfo")));
}

// Each row as the window shows it, indented by two blanks per level: the
// name, then per kind the direct count and the count with sub-categories.
void AddRows(const QAbstractItemModel* model, const QModelIndex& parent, int depth,
             QStringList& rows) {
    for (int r = 0; r < model->rowCount(parent); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(parent); ++c)
            cells << model->index(r, c, parent).data().toString();
        rows << QString(depth * 2, u' ') + cells.join(u'|');
        AddRows(model, model->index(r, 0, parent), depth + 1, rows);
    }
}
QStringList Rows(const frmCategoryInfo* w) {
    QStringList rows;
    AddRows(w->tvwCount->model(), {}, 0, rows);
    return rows;
}

bool WaitForCounts(frmCategoryInfo* w) {
    return QTest::qWaitFor([w] { return !w->Counting(); }, 30000);
}

QStringList Item(const QString& id, const char* name) {
    return {QString::fromUtf8(name), id, QStringLiteral("x")};
}

class CategoryInfoTest : public RecordTest {
protected:
    // 文献 (R1) and its sub-category 論文 (R1 again, R2, M1), 雑誌 under 文献
    // (M1), 用語 (M1, M2), and M3, R3, F1 classified nowhere.
    Kb Nested() const {
        Kb kb;
        kb.main = {Item(kM1, "用語1"), Item(kM2, "用語2"), Item(kM3, "用語3")};
        kb.refDoc = {Item(kR1, "文献1"), Item(kR2, "文献2"), Item(kR3, "文献3")};
        kb.refFile = {Item(kF1, "資料.txt")};
        kb.categoryId = {{QStringLiteral("B"), QStringLiteral("用語")},
                         {QStringLiteral("A"), QStringLiteral("文献")},
                         {QStringLiteral("A-B"), QStringLiteral("雑誌")},
                         {QStringLiteral("A-A"), QStringLiteral("論文")}};
        kb.category = {{QStringLiteral("A"), kR1},   {QStringLiteral("A-A"), kR1},
                       {QStringLiteral("A-A"), kR2}, {QStringLiteral("A-A"), kM1},
                       {QStringLiteral("A-B"), kM1}, {QStringLiteral("B"), kM1},
                       {QStringLiteral("B"), kM2}};
        return kb;
    }
};

TEST_F(CategoryInfoTest, ListsEveryCategoryInTheTreesOrderWithItsCountsPerKind) {
    EXPECT_FALSE(form->mnuInfoCategory->isEnabled());
    OpenKb(Nested());
    ASSERT_TRUE(form->mnuInfoCategory->isEnabled());
    form->mnuInfoCategory->trigger();
    frmCategoryInfo* w = Overview();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Caption(), QStringLiteral("データ分類状況表示画面"));
    // The rows at once, the counts once they are read.
    EXPECT_TRUE(w->Counting());
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("集計中です。"));
    EXPECT_EQ(Rows(w)[3], QStringLiteral("文献||||||"));
    ASSERT_TRUE(WaitForCounts(w));

    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("分類 4 件のデータ数を集計しました。"));
    QStringList headers;
    for (int c = 0; c < w->tvwCount->model()->columnCount(); ++c)
        headers << w->tvwCount->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers,
              (QStringList{QStringLiteral("分類"), QStringLiteral("定義（直接）"),
                           QStringLiteral("定義（下位含む）"), QStringLiteral("文献（直接）"),
                           QStringLiteral("文献（下位含む）"), QStringLiteral("ファイル（直接）"),
                           QStringLiteral("ファイル（下位含む）")}));
    EXPECT_EQ(Rows(w), (QStringList{
                           QStringLiteral("未分類の定義データ|1|||||"),
                           QStringLiteral("未分類の文献データ|||1|||"),
                           QStringLiteral("未分類のファイルデータ|||||1|"),
                           QStringLiteral("文献|0|1|1|2|0|0"),
                           QStringLiteral("  論文|1|1|2|2|0|0"),
                           QStringLiteral("  雑誌|1|1|0|0|0|0"),
                           QStringLiteral("用語|2|2|0|0|0|0"),
                       }));
    // Open at every level, as the whole tree is meant to be read.
    const QModelIndex top = w->tvwCount->model()->index(3, 0);
    EXPECT_TRUE(w->tvwCount->isExpanded(top));
    EXPECT_TRUE(Boxes().isEmpty());
}

// A double-click, or Enter, on a row selects its node in the main window's
// tree and lists it as a click on the node does.
TEST_F(CategoryInfoTest, ChoosingARowSelectsAndListsItsNodeInTheMainWindow) {
    OpenKb(Nested());
    form->mnuInfoCategory->trigger();
    frmCategoryInfo* w = Overview();
    ASSERT_TRUE(WaitForCounts(w));
    QAbstractItemModel* model = w->tvwCount->model();
    const QModelIndex articles = model->index(0, 0, model->index(3, 0));
    ASSERT_EQ(articles.data().toString(), QStringLiteral("論文"));

    w->tvwCount->scrollTo(articles);
    const QRect cell = w->tvwCount->visualRect(model->index(articles.row(), 2, articles.parent()));
    // As a mouse gives it: a click, then the second press as a double-click.
    QTest::mouseClick(w->tvwCount->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(w->tvwCount->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(form->tvwCategory->SelectedKey(), QStringLiteral("A-A"));
    EXPECT_EQ(testsupport::Rows(form->lsvData, 3),
              (QStringList{QStringLiteral("文献1|文献|R-240101-001|NO"),
                           QStringLiteral("文献2|文献|R-240101-002|NO"),
                           QStringLiteral("用語1|定義|M-240101-001|NO")}));
    EXPECT_EQ(form->sbStatus->Text(2), QStringLiteral("表示データ数 ： 3"));

    // A row with sub-categories stays open: the double-click is the choice.
    const QModelIndex documents = model->index(3, 0);
    const QRect row = w->tvwCount->visualRect(documents);
    QTest::mouseClick(w->tvwCount->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(w->tvwCount->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(form->tvwCategory->SelectedKey(), QStringLiteral("A"));
    EXPECT_EQ(form->sbStatus->Text(2), QStringLiteral("表示データ数 ： 5"));
    EXPECT_TRUE(w->tvwCount->isExpanded(documents));

    const QModelIndex unclassified = model->index(1, 0);
    w->tvwCount->setCurrentIndex(unclassified);
    QTest::keyClick(w->tvwCount, Qt::Key_Return);
    EXPECT_EQ(form->tvwCategory->SelectedKey(), QStringLiteral("R_DIV_NOCATEGORY"));
    EXPECT_EQ(testsupport::Rows(form->lsvData),
              QStringList{QStringLiteral("文献3|文献|R-240101-003")});
    EXPECT_TRUE(w->isLoaded());
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(CategoryInfoTest, EscapeClosesTheWindowAlsoWhileItCounts) {
    OpenKb(Nested());
    for (bool counting : {false, true}) {
        SCOPED_TRACE(counting ? "while counting" : "counted");
        form->mnuInfoCategory->trigger();
        frmCategoryInfo* w = Overview();
        ASSERT_NE(w, nullptr);
        if (!counting) {
            ASSERT_TRUE(WaitForCounts(w));
        }
        w->tvwCount->setFocus();
        QTest::keyClick(w->tvwCount, Qt::Key_Escape);
        EXPECT_EQ(Overview(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(Boxes().isEmpty());
}

// Another knowledge base opened while the window is open, counting or not:
// it counts the new one, and what it read of the old one is never shown.
TEST_F(CategoryInfoTest, AnotherKnowledgeBaseOpenedIsCountedInstead) {
    OpenKb(Nested());
    Kb other;
    other.main = {Item(kM1, "別の用語")};
    other.categoryId = {{QStringLiteral("A"), QStringLiteral("別の分類")}};
    other.category = {{QStringLiteral("A"), kM1}};
    testsupport::MakeKnowledgeBase(path(QStringLiteral("other.mdb")),
                                   {{QStringLiteral("Main"), other.main},
                                    {QStringLiteral("Category_ID"), other.categoryId},
                                    {QStringLiteral("Category"), other.category}});
    const QStringList otherRows{
        QStringLiteral("未分類の定義データ|0|||||"), QStringLiteral("未分類の文献データ|||0|||"),
        QStringLiteral("未分類のファイルデータ|||||0|"), QStringLiteral("別の分類|1|1|0|0|0|0")};
    for (bool counting : {true, false}) {
        SCOPED_TRACE(counting ? "while counting" : "counted");
        const QString first =
            counting ? path(QStringLiteral("kb.mdb")) : path(QStringLiteral("other.mdb"));
        ASSERT_TRUE(form->OpenChosenFile(first));
        form->mnuInfoCategory->trigger();
        frmCategoryInfo* w = Overview();
        if (!counting) {
            ASSERT_TRUE(WaitForCounts(w));
        }
        const QString second =
            counting ? path(QStringLiteral("other.mdb")) : path(QStringLiteral("kb.mdb"));
        responder.answerFileDialog(second);
        form->mnuFileOpen->trigger();
        ASSERT_TRUE(WaitForCounts(w));
        EXPECT_EQ(Rows(w).size(), counting ? 4 : 7);
        if (counting) {
            EXPECT_EQ(Rows(w), otherRows);
        } else {
            EXPECT_EQ(Rows(w)[6], QStringLiteral("用語|2|2|0|0|0|0"));
        }
    }
    EXPECT_TRUE(Boxes().isEmpty());
}

}  // namespace
