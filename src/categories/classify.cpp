#include "categories/classify.h"

#include "app/handler.h"
#include "categories/frmCategory.h"
#include "db/lookups.h"
#include "db/required.h"
#include "db/transaction.h"
#include "db/tree.h"
#include "db/vocabulary.h"
#include "platform/ui/forms.h"

namespace ui = platform::ui;

namespace {

QString ClassificationCriteria(const QString& categoryID, const QString& objectID) {
    return QStringLiteral("Category_ID ='") + CriteriaValue(categoryID) +
           QStringLiteral("' AND Object_ID = '") + CriteriaValue(objectID) + u'\'';
}

// The category's name for a command's label, its ID when it has none; the
// shared recordset keeps its current record.
QString CategoryLabel(const QString& id) {
    const auto name = Required(grsCategory_ID).LookUp(0, 1, {id}).front();
    return name ? name->toString() : id;
}

}  // namespace

void AddCategory(ui::ListView& list, const QString& objectID) {
    WithHandler(QStringLiteral("AddCategory"), [&] {
        list.Clear();
        const RecordsetPtr found = GetFilterResult(grsCategory, ObjectIdCriteria(objectID));
        auto& rows = Required(found);
        if (rows.RecordCount() == 0) return;
        for (rows.MoveFirst(); !rows.Eof(); rows.MoveNext()) {
            const QString categoryID = rows.Text(0);
            list.AddRow(GetCategoryName(categoryID).toString(), {categoryID});
        }
    });
}

Missing ClassifyCategory(const QString& categoryID, const QString& objectID) {
    Missing missing;
    WithHandler(QStringLiteral("ClassifyCategory"), [&] {
        // A failed look-up has been reported; going on without its result is
        // a failure of this procedure too (object not set).
        auto transaction = BeginTransaction(QStringLiteral("分類 ") + CategoryLabel(categoryID));
        const RecordsetPtr found =
            GetFilterResult(grsCategory, ClassificationCriteria(categoryID, objectID));
        if (Required(found).RecordCount() == 0)
            missing = AddClassificationRow(categoryID, objectID);
        // An item or a category that is gone keeps its classifications as
        // they are, which deleting it has removed already.
        if (!missing) DeleteParentCategory(categoryID, objectID);
        transaction.Commit();
    });
    return missing;
}

void DeleteParentCategory(const QString& categoryID, const QString& objectID) {
    WithHandler(QStringLiteral("DeleteParentCategory"), [&] {
        for (qsizetype dash = categoryID.indexOf(u'-'); dash >= 0;
             dash = categoryID.indexOf(u'-', dash + 1)) {
            const RecordsetPtr ancestor = GetFilterResult(
                grsCategory, ClassificationCriteria(categoryID.left(dash), objectID));
            auto& rows = Required(ancestor);
            if (rows.RecordCount() > 0) {
                rows.MoveFirst();
                rows.Delete();
            }
        }
    });
}

// A row of the window's list may be older than a change made elsewhere; a
// classification that is gone already is left alone.
void DeleteClassify(const QString& categoryID, const QString& objectID) {
    const auto label = LabelCommand(QStringLiteral("分類解除 ") + CategoryLabel(categoryID));
    const RecordsetPtr found =
        GetFilterResult(grsCategory, ClassificationCriteria(categoryID, objectID));
    auto& rows = Required(found);
    if (rows.RecordCount() == 0) return;
    rows.MoveFirst();
    rows.Delete();
}

void SelectCategory(const QString& objectID) {
    // A confirmation of an earlier run is no answer of this one.
    gblnCategoryMode = false;
    auto* picker = ui::Forms::Load<frmCategory>();
    ui::TreeView* tree = picker->tvwCategory;
    try {
        RefreshCategoryTree();
        const ui::TreeView* source = &CategoryTreeView();
        // "CATEGORY", the last fixed node, and the categories after it.
        const QString root = source->Key(kFixedNodeCount);
        tree->Add(QString(), root, source->Text(root));
        // Parents come before their children in the main tree's add order.
        for (int index = kFixedNodeCount + 1; index <= source->Count(); ++index) {
            const QString key = source->Key(index);
            tree->Add(source->ParentKey(key), key, source->Text(key));
        }
        tree->SetExpanded(root, true);
        tree->Select(root);
    } catch (...) {
        // The caller reports the failure; no half-filled picker stays loaded.
        picker->UnloadWithoutHandler();
        throw;
    }
    picker->ShowModal();
    if (gblnCategoryMode) SayMissing(ClassifyCategory(gstrCategoryID, objectID));
}

void DropVanishedCategories(ui::ListView& list) {
    for (int row = list.Count() - 1; row >= 0; --row)
        if (MissingCategory(list.SubItem(row, 1))) list.Remove(row);
}
