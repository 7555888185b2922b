// The report-view list: Japanese ordering, always ascending, positions in
// display order, selection and the current row, lazy ordering of many rows,
// and the events in the program's numbers.

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/busy.h"
#include "platform/ui/drag.h"
#include "platform/ui/errors.h"
#include "platform/ui/listview.h"
#include "platform/ui/twips.h"
#include "uitest.h"

using namespace platform::ui;
using uitest::FailureNumber;

namespace {

QStringList Texts(const ListView& list, int column = 0) {
    QStringList texts;
    for (int row = 0; row < list.Count(); ++row)
        texts << (column == 0 ? list.Text(row) : list.SubItem(row, column));
    return texts;
}

class ListViewTest : public ::testing::Test {
protected:
    ListViewTest() {
        list.AddColumn(QStringLiteral("名称"), 2000);
        list.AddColumn(QStringLiteral("ＩＤ"), 1500);
    }
    ListView list;
};

}  // namespace

TEST_F(ListViewTest, SortsInJapaneseOrderAscendingOnTheChosenColumn) {
    // By code point the hiragana would all come before the katakana, and
    // full-width letters after every ASCII one.
    const QStringList names{"ぶどう", "イチゴ", "あんず", "りんご", "バナナ", "カキ"};
    const QStringList ids{"Ｃ12", "b7", "a3", "Ｂ2", "A9", "c1"};
    for (int i = 0; i < names.size(); ++i) list.AddRow(names[i], {ids[i]});
    EXPECT_EQ(Texts(list), (QStringList{"あんず", "イチゴ", "カキ", "バナナ", "ぶどう", "りんご"}));

    list.SetSortKey(1);
    EXPECT_EQ(Texts(list, 1), (QStringList{"a3", "A9", "Ｂ2", "b7", "c1", "Ｃ12"}));
    EXPECT_EQ(list.Text(0), QStringLiteral("あんず"));  // the row moves as a whole

    // Setting the same key again sorts again, still ascending.
    list.SetSortKey(1);
    EXPECT_EQ(Texts(list, 1).first(), QStringLiteral("a3"));
}

TEST_F(ListViewTest, AddRowReturnsTheSortedPositionAndEqualTextsKeepTheirOrder) {
    EXPECT_EQ(list.AddRow(QStringLiteral("さくら"), {QStringLiteral("1")}), 0);
    EXPECT_EQ(list.AddRow(QStringLiteral("あさひ"), {QStringLiteral("2")}), 0);
    EXPECT_EQ(list.AddRow(QStringLiteral("さくら"), {QStringLiteral("3")}), 2);
    EXPECT_EQ(list.AddRow(QStringLiteral("かえで"), {QStringLiteral("4")}), 1);
    EXPECT_EQ(Texts(list, 1), (QStringList{"2", "4", "1", "3"}));
}

TEST_F(ListViewTest, AHeaderClickIsReportedAndDoesNotSortByItself) {
    list.AddRow(QStringLiteral("い"), {QStringLiteral("2")});
    list.AddRow(QStringLiteral("あ"), {QStringLiteral("3")});
    list.show();
    QSignalSpy clicks(&list, &ListView::ColumnClick);
    QHeaderView* header = list.header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 1);
    EXPECT_EQ(Texts(list), (QStringList{"あ", "い"}));
}

TEST_F(ListViewTest, SelectionAndTheCurrentRowFollowTheRowsWhenTheyAreSorted) {
    for (const char* name : {"う", "あ", "え", "い"}) list.AddRow(QString::fromUtf8(name));
    list.SetSortKey(1);  // all sub-items empty: the order stays
    EXPECT_EQ(list.CurrentRow(), -1);
    list.SetSelected(0, true);  // う
    list.SetSelected(3, true);  // い
    list.SetCurrentRow(2);      // え, selected as well
    EXPECT_EQ(list.SelectedCount(), 3);
    list.SetSelected(3, false);
    EXPECT_EQ(list.SelectedCount(), 2);

    list.SetSortKey(0);  // あ い う え
    EXPECT_EQ(list.CurrentRow(), 3);
    QStringList selected;
    for (int row = 0; row < list.Count(); ++row)
        if (list.Selected(row)) selected << list.Text(row);
    EXPECT_EQ(selected, (QStringList{"う", "え"}));
}

TEST_F(ListViewTest, RemoveAndSubItemsWorkByDisplayPosition) {
    for (const char* name : {"c", "a", "b"}) list.AddRow(QString::fromUtf8(name), {"x"});
    list.Remove(1);
    EXPECT_EQ(Texts(list), (QStringList{"a", "c"}));
    list.SetSubItem(1, 1, QStringLiteral("y"));
    EXPECT_EQ(list.SubItem(1, 1), QStringLiteral("y"));

    // A changed sort cell leaves the row where it is until the list sorts.
    list.SetSortKey(1);
    list.SetSubItem(0, 1, QStringLiteral("z"));
    list.SetSubItem(0, 1, QStringLiteral("zz"));
    EXPECT_EQ(Texts(list), (QStringList{"a", "c"}));
    list.SetSortKey(1);
    EXPECT_EQ(Texts(list), (QStringList{"c", "a"}));

    struct Case {
        const char* what;
        std::function<void()> action;
        long number;
    };
    const Case cases[] = {
        {"row past the end", [&] { list.Text(2); }, IndexOutOfBounds},
        {"negative row", [&] { list.Remove(-1); }, IndexOutOfBounds},
        {"select past the end", [&] { list.SetSelected(5, true); }, IndexOutOfBounds},
        {"sub-item 0", [&] { list.SubItem(0, 0); }, platform::errnum::InvalidPropertyValue},
        {"sub-item past the columns", [&] { list.SetSubItem(0, 2, "x"); },
         platform::errnum::InvalidPropertyValue},
    };
    for (const Case& c : cases) EXPECT_EQ(FailureNumber(c.action), c.number) << c.what;
}

TEST_F(ListViewTest, ManyRowsAddedOneByOneEndUpInStableOrderAtThePositionsReturned) {
    constexpr int kRows = 20000;
    std::vector<QString> added;
    std::vector<int> positions;
    quint32 seed = 12345;
    for (int i = 0; i < kRows; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Few distinct texts, so that many are equal and stability shows.
        const QString text =
            QStringLiteral("名%1").arg((seed >> 16) % 3000, 4, 10, QLatin1Char('0'));
        added.push_back(text);
        positions.push_back(list.AddRow(text, {QString::number(i)}));
        if (i % 4999 == 0) {  // reading between adds sees the row where it was put
            EXPECT_EQ(list.Text(positions.back()), text);
            EXPECT_EQ(list.SubItem(positions.back(), 1), QString::number(i));
        }
    }
    // The returned position of a row counts the earlier rows not after it.
    for (int i : {1, 777, 9999, kRows - 1}) {
        const int before = static_cast<int>(std::count_if(
            added.begin(), added.begin() + i, [&](const QString& t) { return t <= added[i]; }));
        EXPECT_EQ(positions[i], before) << "row " << i;
    }
    std::vector<int> expected(kRows);
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return added[a] < added[b]; });
    ASSERT_EQ(list.Count(), kRows);
    bool inOrder = true;
    for (int row = 0; row < kRows && inOrder; ++row)
        inOrder = list.SubItem(row, 1) == QString::number(expected[row]);
    EXPECT_TRUE(inOrder);
}

TEST_F(ListViewTest, ABatchSortsOnceAtItsEnd) {
    list.BeginBatch();
    EXPECT_EQ(list.AddRow(QStringLiteral("b")), 0);
    EXPECT_EQ(list.AddRow(QStringLiteral("a")), 1);
    EXPECT_EQ(Texts(list), (QStringList{"b", "a"}));
    list.EndBatch();
    EXPECT_EQ(Texts(list), (QStringList{"a", "b"}));

    list.SetSorted(false);
    list.AddRow(QStringLiteral("0"));
    EXPECT_EQ(Texts(list), (QStringList{"a", "b", "0"}));
}

namespace {

// What the views of a list were shown each time the windows painted during
// its batch: "text|sub-item" of every row they saw.
std::vector<QStringList>* g_shownWhileBusy = nullptr;
const QAbstractItemModel* g_busyModel = nullptr;
bool g_inBatch = false;
void RecordShown() {
    if (!g_inBatch) return;
    QStringList rows;
    for (int row = 0; row < g_busyModel->rowCount(); ++row)
        rows << g_busyModel->data(g_busyModel->index(row, 0)).toString() + u'|' +
                    g_busyModel->data(g_busyModel->index(row, 1)).toString();
    g_shownWhileBusy->push_back(rows);
}

}  // namespace

// A long batch has its sort keys made on several threads, and a longer one
// its order as well, the windows painting meanwhile with the views seeing
// the rows of before: the order is the one of the same rows added one by
// one, on the first column and after a change of the sort column, and the
// selection and the current row start anew.
TEST_F(ListViewTest, ALongBatchSortsAsTheSameRowsAddedOneByOne) {
    const QStringList pieces{"あ", "ア", "ｱ", "亜", "a", "A", "ａ", "1", "１", "ー", "が", "か"};
    QAbstractItemModelTester tester(list.listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<QStringList> shown;
    g_shownWhileBusy = &shown;
    g_busyModel = list.model();
    const platform::BusyHook before = platform::SetWhileBusy(&RecordShown);
    for (const int rows : {10000, 30000}) {
        SCOPED_TRACE(rows);
        shown.clear();
        list.Clear();
        list.SetSortKey(0);
        ListView single;
        single.AddColumn(QStringLiteral("名称"), 2000);
        single.AddColumn(QStringLiteral("ＩＤ"), 1500);
        list.AddRow(QStringLiteral("前の行"), {"0"});
        single.AddRow(QStringLiteral("前の行"), {"0"});
        list.SetCurrentRow(0);
        list.BeginBatch();
        g_inBatch = true;
        quint32 seed = 7;
        for (int i = 0; i < rows; ++i) {
            QString text;
            for (int k = 0; k < 3; ++k) {
                seed = seed * 1103515245u + 12345u;
                text += pieces[(seed >> 16) % pieces.size()];
            }
            const QStringList subItems{QString::number((seed >> 8) % 5000)};
            list.AddRow(text, subItems);
            single.AddRow(text, subItems);
        }
        list.EndBatch();
        g_inBatch = false;
        ASSERT_EQ(list.Count(), single.Count());
        EXPECT_TRUE(Texts(list) == Texts(single));
        EXPECT_TRUE(Texts(list, 1) == Texts(single, 1));
        EXPECT_EQ(list.CurrentRow(), -1);
        EXPECT_EQ(list.SelectedCount(), 0);
        // Whenever the windows painted meanwhile, the views saw the rows of
        // before the batch, never a half-sorted list.
        for (const QStringList& seen : shown)
            EXPECT_EQ(seen, QStringList{QStringLiteral("前の行|0")}) << seen.size() << " rows";
        shown.clear();
        list.SetSortKey(1);
        single.SetSortKey(1);
        EXPECT_TRUE(Texts(list, 1) == Texts(single, 1));
        EXPECT_TRUE(Texts(list) == Texts(single));
    }
    platform::SetWhileBusy(before);
}

// While a batch fills the list the views go on seeing the rows it had before,
// or none once the batch has cleared it: never a half-built list. The program
// sees the new rows at once, and the views too when the batch ends.
TEST_F(ListViewTest, DuringABatchTheViewsSeeTheRowsOfBeforeItOrNone) {
    QAbstractItemModelTester tester(list.listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList before{"b", "c"};
    struct Case {
        const char* name;
        std::function<void(ListView&)> change;
        QStringList during, after;
    };
    const std::vector<Case> cases{
        {"clear and refill",
         [](ListView& l) {
             l.AddRow(QStringLiteral("y"));
             l.Clear();
             l.AddRow(QStringLiteral("z"));
         },
         {},
         {"z"}},
        {"append", [](ListView& l) { l.AddRow(QStringLiteral("0")); }, before, {"0", "b", "c"}},
        {"change a shown row", [](ListView& l) { l.SetSubItem(0, 1, QStringLiteral("x")); }, before,
         before},
        {"remove a shown row", [](ListView& l) { l.Remove(0); }, before, {"c"}},
        {"remove, then clear",
         [](ListView& l) {
             l.Remove(0);
             l.Clear();
         },
         {},
         {}},
    };
    const QAbstractItemModel& model = *list.model();
    const auto shown = [&] {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.data(model.index(row, 0)).toString();
        return texts;
    };
    for (const Case& c : cases) {
        list.Clear();
        list.AddRow(QStringLiteral("b"), {"1"});
        list.AddRow(QStringLiteral("c"), {"2"});
        {
            ListBatch batch(list);
            c.change(list);
            EXPECT_EQ(shown(), c.during) << c.name;
            if (!c.during.isEmpty()) {
                EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("1")) << c.name;
            }
        }
        EXPECT_EQ(Texts(list), c.after) << c.name;
        EXPECT_EQ(shown(), c.after) << c.name;
    }
}

TEST_F(ListViewTest, TheModelPassesQtsModelTester) {
    QAbstractItemModelTester tester(list.listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 200; ++i) list.AddRow(QString::number((i * 37) % 101), {"x"});
    list.SetCurrentRow(5);
    list.SetSelected(7, true);
    list.SetSortKey(1);
    list.SetSubItem(3, 1, QStringLiteral("a"));
    list.SetSortKey(0);
    list.Remove(0);
    list.AddColumn(QStringLiteral("3"), 500);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ColumnCount(), 3);
}

TEST_F(ListViewTest, CellsReadAsTheirTextsToAssistiveTechnology) {
    list.setAccessibleName(QStringLiteral("データ一覧"));
    list.AddRow(QStringLiteral("りんご"), {QStringLiteral("A1")});
    list.show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("データ一覧"));
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_NE(table, nullptr);
    QAccessibleInterface* cell = table->cellAt(0, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("A1"));
}

TEST_F(ListViewTest, EventsCarryTheProgramsNumbersAndADragCarriesTheText) {
    list.AddRow(QStringLiteral("あ"), {QStringLiteral("ID-1")});
    list.AddRow(QStringLiteral("い"), {QStringLiteral("ID-2")});
    list.resize(400, 300);
    list.show();
    QSignalSpy down(&list, &ListView::MouseDown);
    QSignalSpy keys(&list, &ListView::KeyDown);
    QSignalSpy dbl(&list, &ListView::DblClick);
    const QPoint second = list.visualRect(list.listModel()->index(1, 0)).center();

    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::ShiftModifier, second);
    ASSERT_EQ(down.size(), 1);
    EXPECT_EQ(down[0][0].toInt(), 2);
    EXPECT_EQ(down[0][1].toInt(), 1);
    EXPECT_EQ(QPoint(down[0][2].toInt(), down[0][3].toInt()), second);
    EXPECT_EQ(list.CurrentRow(), 1);  // the row under the mouse, already current
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(dbl.size(), 1);
    QTest::mouseDClick(list.viewport(), Qt::RightButton, {}, second);
    EXPECT_EQ(dbl.size(), 1);  // only the left button opens
    QTest::keyClick(&list, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(keys.size(), 2);  // Control, then Delete with Ctrl held
    EXPECT_EQ(keys[1][0].toInt(), 46);
    EXPECT_EQ(keys[1][1].toInt(), 2);

    QStringList dragged;
    SetDragStarter([&](QWidget* source, const QString& text) {
        EXPECT_EQ(source, &list);
        dragged << text;
    });
    list.listModel()->dragText = [&] { return list.SubItem(list.CurrentRow(), 1); };
    const QPoint first = list.visualRect(list.listModel()->index(0, 0)).center();
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, first);
    QTest::mouseMove(list.viewport(), first + QPoint(0, 2));   // Qt arms the drag
    QTest::mouseMove(list.viewport(), first + QPoint(0, 40));  // and starts it
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, first + QPoint(0, 40));
    SetDragStarter({});
    EXPECT_EQ(dragged, QStringList{QStringLiteral("ID-1")});
}

// A column meant for a whole Object_ID shows it at every font size; a wider
// column stays as it is.
TEST_F(ListViewTest, AColumnFitsTheWidestTextItIsMeantToShow) {
    const QFont desktop = QApplication::font();
    const QString id = QStringLiteral("M-888888-888");
    for (double points : {9.0, 12.0, 14.0}) {
        SCOPED_TRACE(points);
        QFont font = desktop;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        ListView list;
        list.AddColumn(QStringLiteral("名称"), 1900);
        list.AddColumn(QStringLiteral("識別符号"), 300);
        list.AddColumn(QStringLiteral("位置"), 5000);
        list.FitColumn(1, id);
        list.FitColumn(2, id);
        EXPECT_GT(list.columnWidth(1), list.fontMetrics().horizontalAdvance(id));
        EXPECT_GE(list.columnWidth(1), list.header()->sectionSizeHint(1));
        EXPECT_EQ(list.columnWidth(2), TwipsToPixelsX(5000));

        // The name column gives the width up, so the columns keep fitting
        // the list they were designed for.
        ListView fitted;
        fitted.AddColumn(QStringLiteral("リンク先データ"), 1900);
        fitted.AddColumn(QStringLiteral("種別"), 700);
        fitted.AddColumn(QStringLiteral("識別符号"), 1100);
        const int total = fitted.header()->length();
        fitted.FitColumn(2, id, 0);
        EXPECT_GT(fitted.columnWidth(2), fitted.fontMetrics().horizontalAdvance(id));
        EXPECT_EQ(fitted.header()->length(), total);
        EXPECT_EQ(fitted.columnWidth(1), TwipsToPixelsX(700));
    }
    QApplication::setFont(desktop);
}
