#include "records/deletion.h"

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/lookups.h"
#include "db/required.h"
#include "db/transaction.h"
#include "db/vocabulary.h"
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
            const QString question = DeleteQuestion(GetDataName(id));
            if (ui::MsgBox(question, ui::mb::OKCancel) != ui::mb::OK) return;
        }
        // Everything the item leaves behind goes with it, in one
        // transaction, before anything is said: an item is never gone while
        // its links and classifications stay for the next item of that
        // number.
        QString name, foundId;
        bool found = false;
        {
            auto transaction = BeginTransaction();
            auto& table = Required(DataTableOf(id));
            table.FindFirst(ObjectIdCriteria(id));
            found = !table.NoMatch();
            if (found) {
                name = table.Text(0);
                foundId = table.Text(1);
                transaction.SetLabel(QStringLiteral("データ削除 ") + name);
                table.Delete();
            }
            // Also for an item that was gone already.
            DeleteRelationalLink(id);
            DeleteRelationalCategory(id);
            transaction.Commit();
        }
        deleted = found;
        if (!deleted)
            ui::MsgBox(kNotFoundText, ui::mb::OKOnly, title::Investigation);
        else if (mode >= kDeleteReport)
            ui::MsgBox(QStringLiteral("< ") + name + QStringLiteral(" >を削除しました。"),
                       ui::mb::OKOnly, GetDivName(foundId, true));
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
