// The data list of the main window: which rows each tree node shows, and
// filling them from the tables.

#include "mainwin/datalist.h"

#include <QHash>
#include <optional>

#include "app/handler.h"
#include "db/lookups.h"
#include "db/nodeitems.h"
#include "db/required.h"
#include "db/tree.h"
#include "db/vocabulary.h"
#include "mainwin/frmMainMenu.h"
#include "platform/failure.h"
#include "platform/ui/keys.h"

namespace ui = platform::ui;
using platform::db::Recordset;

namespace {

const QString kFlagOwn = QStringLiteral("NO");
const QString kFlagBelow = QStringLiteral("YES");

// The progress value is set every this many rows and on the last one: the
// bar looks the same and a long fill is not slowed by it.
constexpr long kProgressStep = 256;

// A fill of the list from one recordset with the progress bar showing how far
// it got. The bar goes away again also when the fill stops on a failure.
class ProgressFill {
public:
    ProgressFill(frmMainMenu* form, long total)
        : m_batch(*form->lsvData), m_bar(form->pgbMain), m_total(total) {
        m_bar->setVisible(true);
        m_bar->SetMin(0);
        m_bar->SetMax(static_cast<int>(total));
    }
    ~ProgressFill() { m_bar->setVisible(false); }
    ProgressFill(const ProgressFill&) = delete;
    ProgressFill& operator=(const ProgressFill&) = delete;

    void Step() {
        ++m_count;
        if (m_count % kProgressStep == 0 || m_count == m_total)
            m_bar->SetValue(static_cast<int>(m_count));
    }

private:
    ui::ListBatch m_batch;
    ui::ProgressBar* m_bar;
    long m_total;
    long m_count = 0;
};

// The short kind name of an Object_ID; it depends on the kind letter alone,
// so it is asked once per letter.
class KindNames {
public:
    const QString& Short(const QString& id) {
        const QChar letter = id.isEmpty() ? QChar() : id.front();
        auto it = m_names.constFind(letter);
        if (it == m_names.constEnd()) it = m_names.insert(letter, GetDivName(id, false));
        return *it;
    }

private:
    QHash<QChar, QString> m_names;
};

}  // namespace

void CreateDataListMain(const RecordsetPtr& rs, bool append, const QString& flag) {
    auto* form = ui::Forms::Instance<frmMainMenu>();
    WithHandler(QStringLiteral("CreateDataListMain"), [&] {
        if (!append) form->lsvData->Clear();
        KindNames kinds;
        Recordset& records = Required(rs);
        // Name and Object_ID of every row in one query, which on a table not
        // read before also reads its rows: how many there are is known from
        // the first row handed over.
        std::optional<ProgressFill> fill;
        records.ReadTexts({0, 1}, [&](const std::vector<QString>& row) {
            if (!fill) fill.emplace(form, records.RecordCount());
            fill->Step();
            QStringList subItems{kinds.Short(row[1]), row[1]};
            if (!flag.isEmpty()) subItems << flag;
            form->lsvData->AddRow(row[0], subItems);
        });
    });
}

void frmMainMenu::AddDataListByID(const RecordsetPtr& rs, const QString& flag) {
    WithHandler(QStringLiteral("AddDataListByID"), [&] {
        Recordset& records = Required(rs);
        if (records.RecordCount() == 0) return;
        // The Object_IDs first, then all their names in one pass: a look-up
        // per row is a scan per row in a file without an index on them.
        QStringList ids;
        ids.reserve(records.RecordCount());
        for (records.MoveFirst(); !records.Eof(); records.MoveNext()) ids << records.Text(1);
        const QStringList names = GetDataNames(ids);
        KindNames kinds;
        ProgressFill fill(this, long(ids.size()));
        for (qsizetype row = 0; row < ids.size(); ++row) {
            fill.Step();
            lsvData->AddRow(names[row], {kinds.Short(ids[row]), ids[row], flag});
        }
    });
}

void frmMainMenu::CreateNoCategoryList(const RecordsetPtr& rs) {
    WithHandler(QStringLiteral("CreateNoCategoryList"), [&] {
        lsvData->Clear();
        Recordset& items = Required(rs);
        if (items.RecordCount() == 0) return;
        items.MoveFirst();
        const QString kind = GetDivName(items.Text(1), false);
        // One anti-join of the engine lists the same rows as a search of the
        // classifications for every item, at the cost of one query.
        Recordset& category = Required(grsCategory);
        const RecordsetPtr unclassified = items.RowsWithoutMatch(1, category, 1);
        if (category.RecordCount() > 0) category.MoveFirst();
        ui::ListBatch batch(*lsvData);
        if (unclassified->RecordCount() == 0) return;
        for (unclassified->MoveFirst(); !unclassified->Eof(); unclassified->MoveNext())
            lsvData->AddRow(unclassified->Text(0), {kind, unclassified->Text(1)});
    });
}

void frmMainMenu::SetDataList() {
    if (tvwCategory->Count() == 0) return;
    WithHandler(QStringLiteral("SetDataList"), [&] {
        // A click or a key on the tree: it shows the other instance's
        // categories from now on.
        RefreshCategoryTree();
        const NodeItems items = ItemsOfNode(tvwCategory->SelectedKey());
        {
            ui::ListBatch batch(*lsvData);  // "DIV" fills three times and sorts once
            using Which = NodeItems::Which;
            switch (items.which) {
                case Which::Every:
                    if (items.kind.isEmpty()) {
                        CreateDataListMain(grsMain, false, QString());
                        CreateDataListMain(grsRefDoc, true, QString());
                        CreateDataListMain(grsRefFile, true, QString());
                    } else {
                        CreateDataListMain(DataTableOf(items.kind), false, QString());
                    }
                    break;
                case Which::Unclassified:
                    CreateNoCategoryList(DataTableOf(items.kind));
                    break;
                case Which::Undefined: {
                    const RecordsetPtr undefined = GetFilterResult(grsMain, UndefinedCriteria());
                    lsvData->Clear();
                    AddDataListByID(undefined, QString());
                    break;
                }
                case Which::None:
                    lsvData->Clear();
                    break;
                case Which::Category: {
                    const RecordsetPtr own =
                        GetFilterResult(grsCategory, OwnClassificationsCriteria(items.category));
                    lsvData->Clear();
                    AddDataListByID(own, kFlagOwn);
                    const RecordsetPtr below =
                        GetFilterResult(grsCategory, BelowClassificationsCriteria(items.category));
                    AddDataListByID(below, kFlagBelow);
                    break;
                }
            }
        }
        WriteListCount();
    });
}

void frmMainMenu::WriteListCount() {
    sbStatus->SetText(2, kListCountPrefix + QString::number(lsvData->Count()));
}

void frmMainMenu::lsvData_ColumnClick(int column) {
    lsvData->SetSortKey(column);
}
