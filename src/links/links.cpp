#include "links/links.h"

#include "app/handler.h"
#include "db/lookups.h"
#include "db/required.h"
#include "records/recordwindow.h"

void SetLinkList(RecordWindow& window, const QString& id) {
    WithHandler(QStringLiteral("SetLinkList"), [&] {
        window.lsvLink->Clear();
        const QString value = CriteriaValue(id);
        const RecordsetPtr found =
            GetFilterResult(grsLink, QStringLiteral("Object_ID ='") + value +
                                         QStringLiteral("' OR Link_Object_ID ='") + value + u'\'');
        auto& links = Required(found);
        if (links.RecordCount() == 0) return;
        for (links.MoveFirst(); !links.Eof(); links.MoveNext()) {
            const QString other = links.Text(0) == id ? links.Text(1) : links.Text(0);
            window.lsvLink->AddRow(GetDataName(other), {GetDivName(other, false), other});
        }
    });
}
