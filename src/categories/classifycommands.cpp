#include "categories/classifycommands.h"

#include "app/globals.h"
#include "app/handler.h"
#include "categories/classify.h"
#include "db/lookups.h"
#include "db/required.h"
#include "db/transaction.h"
#include "db/vocabulary.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"

namespace ui = platform::ui;

void ClassifyDropped(const ui::TreeView& tree, const ui::ListView& list, const QString& text,
                     const QString& key) {
    // A drop beside every node has no node to classify into.
    if (key.isEmpty()) throw platform::Failure(platform::errnum::ObjectNotSet);
    if (tree.IndexOf(key) <= kFixedNodeCount) {
        ui::MsgBox(QStringLiteral("選択された項目はカテゴリではありません｡"), ui::mb::OKOnly);
        return;
    }
    // A text that names no stored item classifies nothing: a row of
    // Category would otherwise point at no item.
    if (text.size() != kObjectIdLength || !IsStoredItem(text)) return;

    const QString nodeText = tree.Text(key);
    // The selection of the list counts only when the dragged item is one
    // of the selected rows; an item dragged from another window is
    // classified alone.
    bool fromSelection = false;
    if (list.SelectedCount() >= 2) {
        for (int row = 0; row < list.Count() && !fromSelection; ++row)
            fromSelection = list.Selected(row) && list.SubItem(row, kObjectIdColumn) == text;
    }
    if (!fromSelection) {
        const QString name = GetDataName(text);
        if (ui::MsgBox(QStringLiteral("[ ") + name + QStringLiteral(" ] を[ ") + nodeText +
                           QStringLiteral(" ]へ分類してもよろしいですか"),
                       ui::mb::OKCancel) == ui::mb::OK)
            SayMissing(ClassifyCategory(key, text));
        return;
    }
    if (ui::MsgBox(QStringLiteral("選択された複数のデータを [ ") + nodeText +
                       QStringLiteral(" ] に分類してもよろしいですか。"),
                   ui::mb::OKCancel) != ui::mb::OK)
        return;
    // All of them or, when one item or the category is gone meanwhile, none.
    Missing missing;
    {
        auto transaction = BeginTransaction(QStringLiteral("分類 ") + nodeText);
        for (int row = 0; row < list.Count() && !missing; ++row)
            if (list.Selected(row))
                missing = ClassifyCategory(key, list.SubItem(row, kObjectIdColumn));
        if (!missing) transaction.Commit();
    }
    SayMissing(missing);
}

bool DeleteListedClassifications(const ui::TreeView& tree, ui::ListView& list) {
    const QString key = tree.SelectedKey();
    if (tree.IndexOf(key) <= kFixedNodeCount) {
        ui::MsgBox(kNoCategoryText, ui::mb::OKOnly);
        return false;
    }
    if (list.Count() == 0) {
        ui::MsgBox(kNotSelectedText, ui::mb::OKOnly);
        return false;
    }
    // The list of a category holds the items of its descendants as well.
    const QString under = QStringLiteral("Category_ID Like '") + CriteriaValue(key) +
                          QStringLiteral("*' AND Object_ID = '");
    {
        auto transaction = BeginTransaction(QStringLiteral("分類解除 ") + tree.Text(key));
        for (int row = 0; row < list.Count(); ++row) {
            if (!list.Selected(row)) continue;
            const RecordsetPtr found = GetFilterResult(
                grsCategory, under + CriteriaValue(list.SubItem(row, kObjectIdColumn)) + u'\'');
            auto& rows = Required(found);
            // A row listed before a change made elsewhere may have no
            // classification left here; it leaves the list all the same.
            if (rows.RecordCount() > 0) {
                rows.MoveFirst();
                rows.Delete();
            }
        }
        transaction.Commit();
    }
    // The list changes only once the rows are gone from the file.
    for (int row = list.Count() - 1; row >= 0; --row)
        if (list.Selected(row)) list.Remove(row);
    return true;
}
