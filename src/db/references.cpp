/*
 * Appends link and classification rows, checking first, within the caller's transaction, that the
 * IDs they name are stored. A missing ID is an expected outcome and travels back as a Missing
 * value for SayMissing to show later. Appending outside a transaction throws instead, and the
 * checks move the current record of the shared recordsets.
 */
#include "db/references.h"

#include "app/globals.h"
#include "app/titles.h"
#include "db/lookups.h"
#include "db/required.h"
#include "db/vocabulary.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"

namespace ui = platform::ui;

namespace {

// A check made outside the transaction could be overtaken by another
// instance's deletion before the row is written.
void RequireTransaction(const char* what) {
    if (!Required(gdbData).InTransaction())
        throw platform::Failure(platform::errnum::InvalidCall,
                                QLatin1String(what) + QStringLiteral(" outside a transaction"));
}

void AddRow(const RecordsetPtr& table, const QString& first, const QString& second) {
    auto& rs = Required(table);
    rs.AddNew();
    rs.SetValue(0, first);
    rs.SetValue(1, second);
    rs.Update();
}

}  // namespace

Missing MissingItem(const QString& a, const QString& b) {
    // A null ID means that no second item was given; an empty but non-null one is still checked
    // and comes back as missing.
    for (const QString& id : {a, b})
        if (!id.isNull() && !IsStoredItem(id)) return {Missing::What::Item, id};
    return {};
}

Missing MissingCategory(const QString& id) {
    auto& rs = Required(grsCategory_ID);
    rs.FindFirst(QStringLiteral("Category_ID ='") + CriteriaValue(id) + u'\'');
    // NoMatch is tested first, since after a miss the cursor may stand on a deleted row, where
    // reading the text would fail.
    if (!rs.NoMatch() && rs.Text(0) == id) return {};
    return {Missing::What::Category, id};
}

Missing AddLinkRow(const QString& a, const QString& b) {
    RequireTransaction("a link");
    if (Missing missing = MissingItem(a, b)) return missing;
    AddRow(grsLink, a, b);
    return {};
}

Missing AddClassificationRow(const QString& categoryID, const QString& objectID) {
    RequireTransaction("a classification");
    if (Missing missing = MissingCategory(categoryID)) return missing;
    if (Missing missing = MissingItem(objectID)) return missing;
    AddRow(grsCategory, categoryID, objectID);
    return {};
}

void SayMissing(const Missing& missing) {
    // With nothing missing this does nothing, so callers may pass on a result unchecked.
    if (!missing) return;
    // An ID of no kind (only code can give one) is no item a window shows.
    const bool ofAKind = missing.what == Missing::What::Item && DataTableOf(missing.id);
    const QString title = ofAKind ? GetDivName(missing.id, false) : title::Investigation;
    ui::MsgBox(kNotFoundText, ui::mb::OKOnly | ui::mb::Information, title);
}
