#include "records/deletion.h"

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/lookups.h"
#include "db/required.h"
#include "platform/db/recordset.h"
#include "platform/ui/dialogs.h"

namespace ui = platform::ui;

namespace {

// Deletes every row of a filtered view. A failed filter has been reported by
// GetFilterResult; going on without its rows fails here too (object not set).
void DeleteAllRows(const RecordsetPtr& view) {
    auto& rows = Required(view);
    if (rows.RecordCount() == 0) return;
    // After a Delete, MoveNext goes to the row that followed the deleted one.
    for (rows.MoveFirst(); !rows.Eof(); rows.MoveNext()) rows.Delete();
}

}  // namespace

bool DeleteData(const QString& id, int mode) {
    bool deleted = false;
    WithHandler(QStringLiteral("DeleteData"), [&] {
        if (mode == kDeleteAsk || mode == kDeleteAskAndReport) {
            const QString question = u'<' + GetDataName(id) + QStringLiteral("> を削除しますか。");
            if (ui::MsgBox(question, ui::mb::OKCancel) != ui::mb::OK) return;
        }
        auto& table = Required(DataTableOf(id));
        table.FindFirst(ObjectIdCriteria(id));
        if (!table.NoMatch()) {
            const QString name = table.Text(0);
            const QString foundId = table.Text(1);
            table.Delete();
            if (mode >= kDeleteReport)
                ui::MsgBox(QStringLiteral("< ") + name + QStringLiteral(" >を削除しました。"),
                           ui::mb::OKOnly, GetDivName(foundId, true));
            deleted = true;
        } else {
            ui::MsgBox(QStringLiteral("指定されたデータが見つかりませんでした。"), ui::mb::OKOnly,
                       title::Investigation);
        }
        // Also for an item that was gone already: what it left behind goes.
        DeleteRelationalLink(id);
        DeleteRelationalCategory(id);
    });
    return deleted;
}

void DeleteRelationalLink(const QString& id) {
    WithHandler(QStringLiteral("DeleteRelationalLink"), [&] {
        const QString value = CriteriaValue(id);
        DeleteAllRows(GetFilterResult(grsLink, QStringLiteral("Object_ID ='") + value +
                                                   QStringLiteral("' OR Link_Object_ID ='") +
                                                   value + u'\''));
    });
}

void DeleteRelationalCategory(const QString& id) {
    WithHandler(QStringLiteral("DeleteRelationalCategory"),
                [&] { DeleteAllRows(GetFilterResult(grsCategory, ObjectIdCriteria(id))); });
}
