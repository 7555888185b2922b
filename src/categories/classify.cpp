#include "categories/classify.h"

#include "app/handler.h"
#include "db/lookups.h"
#include "db/required.h"
#include "records/recordwindow.h"

namespace {

QString ClassificationCriteria(const QString& categoryID, const QString& objectID) {
    return QStringLiteral("Category_ID ='") + CriteriaValue(categoryID) +
           QStringLiteral("' AND Object_ID = '") + CriteriaValue(objectID) + u'\'';
}

}  // namespace

void AddCategory(RecordWindow& window, const QString& objectID) {
    WithHandler(QStringLiteral("AddCategory"), [&] {
        window.lsvCategory->Clear();
        const RecordsetPtr found = GetFilterResult(
            grsCategory, QStringLiteral("Object_ID ='") + CriteriaValue(objectID) + u'\'');
        auto& rows = Required(found);
        if (rows.RecordCount() == 0) return;
        for (rows.MoveFirst(); !rows.Eof(); rows.MoveNext()) {
            const QString categoryID = rows.Text(0);
            window.lsvCategory->AddRow(GetCategoryName(categoryID).toString(), {categoryID});
        }
    });
}

void ClassifyCategory(const QString& categoryID, const QString& objectID) {
    WithHandler(QStringLiteral("ClassifyCategory"), [&] {
        // A failed look-up has been reported; going on without its result is
        // a failure of this procedure too (object not set).
        const RecordsetPtr found =
            GetFilterResult(grsCategory, ClassificationCriteria(categoryID, objectID));
        if (Required(found).RecordCount() == 0) {
            auto& rs = Required(grsCategory);
            rs.AddNew();
            rs.SetValue(0, categoryID);
            rs.SetValue(1, objectID);
            rs.Update();
        }
        DeleteParentCategory(categoryID, objectID);
    });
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
