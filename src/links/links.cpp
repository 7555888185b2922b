/*
 * Creates, deletes and lists links, each a row of grsLink holding two Object_IDs. Either item may
 * stand in either field, so adding, deleting and listing all look at both orientations. LinkData
 * and DeleteLink write inside a transaction whose block ends before the result is reported, so no
 * message box waits while it is open. Their results start as false and turn true only inside the
 * handler, after the commit.
 */
#include "links/links.h"

#include "app/handler.h"
#include "db/lookups.h"
#include "db/references.h"
#include "db/required.h"
#include "db/transaction.h"
#include "platform/ui/dialogs.h"

namespace ui = platform::ui;

namespace {

// Object_ID = a AND Link_Object_ID = b, both values only data.
QString PairCriteria(const QString& a, const QString& b) {
    // For the plain IDs A1 and B2 this gives Object_ID ='A1' AND Link_Object_ID ='B2'; the other
    // orientation needs a second call with the arguments swapped.
    return QStringLiteral("Object_ID ='") + CriteriaValue(a) +
           QStringLiteral("' AND Link_Object_ID ='") + CriteriaValue(b) + u'\'';
}

long CountLinks(const QString& a, const QString& b) {
    return Required(GetFilterResult(grsLink, PairCriteria(a, b))).RecordCount();
}

// Deletes the first row that holds a in Object_ID and b in Link_Object_ID.
void DeleteFirstLink(const QString& a, const QString& b) {
    // Kept in a variable because found refers to the recordset until the end of the function.
    const RecordsetPtr result = GetFilterResult(grsLink, PairCriteria(a, b));
    auto& found = Required(result);
    if (found.RecordCount() == 0) return;
    found.MoveFirst();
    found.Delete();
}

}  // namespace

bool LinkData(const QString& a, const QString& b, int mode) {
    bool linked = false;
    WithHandler(QStringLiteral("LinkData"), [&] {
        // Before the question, which would otherwise name a gone item "不明".
        if (const Missing missing = MissingItem(a, b)) {
            SayMissing(missing);
            return;
        }
        const QString nameA = GetDataName(a);
        const QString nameB = GetDataName(b);
        if (mode == kLinkAsk || mode == kLinkAskAndReport) {
            const QString question = u'<' + nameA + QStringLiteral("> と<") + nameB +
                                     QStringLiteral("> をリンクしますか。");
            if (ui::MsgBox(question, ui::mb::OKCancel) != ui::mb::OK) return;
        }
        // The check and the row together: a second instance cannot slip the
        // same link in between, nor delete one of the items.
        bool exists = false;
        // Stays empty for a duplicate, so that case gets past the test below to its own message.
        // AddLinkRow fills it when an item has gone since the first check, for instance while the
        // question was open.
        Missing missing;
        {
            auto transaction = BeginTransaction(QStringLiteral("リンク ") + nameA +
                                                QStringLiteral(" と ") + nameB);
            // With only the row B, A stored, linking A to B counts 0 + 1, which is a duplicate.
            exists = CountLinks(a, b) + CountLinks(b, a) != 0;
            if (!exists) missing = AddLinkRow(a, b);
            transaction.Commit();
        }
        if (missing) {
            SayMissing(missing);
            return;
        }
        if (exists) {
            ui::MsgBox(QStringLiteral("既に同一のリンクが存在します。"), ui::mb::OKOnly);
            return;
        }
        // Set before the report, since the row is already committed.
        linked = true;
        if (mode >= kLinkReport)
            ui::MsgBox(u'<' + nameA + QStringLiteral("> と <") + nameB +
                           QStringLiteral("> をリンクしました。"),
                       ui::mb::OKOnly);
    });
    return linked;
}

bool DeleteLink(const QString& a, const QString& b) {
    bool done = false;
    WithHandler(QStringLiteral("DeleteLink"), [&] {
        {
            auto transaction = BeginTransaction(QStringLiteral("リンク解除 ") + GetDataName(a) +
                                                QStringLiteral(" と ") + GetDataName(b));
            // Each call deletes at most one row and does nothing when it finds none, so both
            // orientations can simply be tried.
            DeleteFirstLink(a, b);
            DeleteFirstLink(b, a);
            transaction.Commit();
        }
        ui::MsgBox(u'<' + GetDataName(a) + QStringLiteral("> と <") + GetDataName(b) +
                       QStringLiteral("> のリンクを削除しました。"),
                   ui::mb::OKOnly);
        done = true;
    });
    return done;
}

void SetLinkList(ui::ListView& list, const QString& id) {
    WithHandler(QStringLiteral("SetLinkList"), [&] {
        list.Clear();
        const QString value = CriteriaValue(id);
        const RecordsetPtr found =
            GetFilterResult(grsLink, QStringLiteral("Object_ID ='") + value +
                                         QStringLiteral("' OR Link_Object_ID ='") + value + u'\'');
        auto& links = Required(found);
        if (links.RecordCount() == 0) return;
        QStringList others;
        // The item at the other end is listed: for id A, the rows A, B and C, A give B and C. A
        // row linking A to itself gives A.
        for (links.MoveFirst(); !links.Eof(); links.MoveNext())
            others << (links.Text(0) == id ? links.Text(1) : links.Text(0));
        // Named in one pass, not one look-up per link.
        const QStringList names = GetDataNames(others);
        for (qsizetype i = 0; i < others.size(); ++i)
            list.AddRow(names[i], {GetDivName(others[i], false), others[i]});
    });
}
