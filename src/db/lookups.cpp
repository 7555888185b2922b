#include "db/lookups.h"

#include "app/handler.h"
#include "app/titles.h"
#include "db/required.h"
#include "db/vocabulary.h"
#include "platform/clock.h"
#include "platform/db/dberrors.h"
#include "platform/db/recordset.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"

namespace ui = platform::ui;

namespace {

const QString kUnknown = QStringLiteral("不明");
constexpr int kLastSequence = 999;

// The shared recordset is moved to the found record. Without a current
// record at all (an empty table, a deleted row) the Object_ID is free.
bool IsFree(const QString& id) {
    auto& rs = Required(DataTableOf(id));
    rs.FindFirst(ObjectIdCriteria(id));
    try {
        return rs.Text(1) != id;
    } catch (const platform::Failure& f) {
        if (f.number() == platform::db::err::NoCurrentRecord) return true;
        throw;
    }
}

// ExistCheck, telling its caller whether it failed (and so has reported).
bool ExistCheckReporting(const QString& id, bool& failed) {
    bool free = false;
    failed = !WithHandler(QStringLiteral("ExistCheck"), [&] { free = IsFree(id); });
    return free;
}

}  // namespace

QString ObjectIdCriteria(const QString& id) {
    return QStringLiteral("Object_ID ='") + CriteriaValue(id) + u'\'';
}

RecordsetPtr DataTableOf(const QString& id) {
    if (id.startsWith(kind::Main)) return grsMain;
    if (id.startsWith(kind::RefFile)) return grsRefFile;
    if (id.startsWith(kind::RefDoc)) return grsRefDoc;
    return nullptr;
}

namespace {

// NamingTable's place among Main, RefDoc and RefFile.
int NamingIndex(const QString& id) {
    if (id.startsWith(kind::RefFile)) return 2;
    if (id.startsWith(kind::RefDoc)) return 1;
    return 0;
}

}  // namespace

RecordsetPtr NamingTable(const QString& id) {
    const RecordsetPtr tables[] = {grsMain, grsRefDoc, grsRefFile};
    return tables[NamingIndex(id)];
}

bool IsStoredItem(const QString& id) {
    return DataTableOf(id) != nullptr && !ExistCheck(id);
}

QString CriteriaValue(const QString& value) {
    QString doubled = value;
    return doubled.replace(u'\'', QStringLiteral("''"));
}

QString CreateObject_ID(const QString& kind) {
    // A kind without a table, or no open knowledge base, stops here instead
    // of failing once for every sequence number.
    Required(DataTableOf(kind));
    return CreateObject_IDOn(kind, GetYYMMDD());
}

QString CreateObject_IDOn(const QString& kind, const QString& yymmdd) {
    Required(DataTableOf(kind));
    const QString prefix = kind + u'-' + yymmdd + u'-';
    for (int seq = 1; seq <= kLastSequence; ++seq) {
        const QString id = prefix + QString::number(seq).rightJustified(3, u'0');
        bool failed = false;
        if (ExistCheckReporting(id, failed)) return id;
        // ExistCheck has told the user; the next number would only fail the
        // same way, and a second report of one failure helps nobody.
        if (failed) return QString();
    }
    // The Object_ID columns hold three digits of sequence.
    throw platform::Failure(
        platform::errnum::Overflow,
        QStringLiteral("all %1 Object_IDs of the day are taken: ").arg(kLastSequence) + prefix);
}

QString ClaimObjectID(const QString& shown) {
    if (IsFree(shown)) return shown;
    return CreateObject_ID(shown.left(1));
}

QString GetYYMMDD() {
    QString digits;
    WithHandler(QStringLiteral("GetYYMMDD"),
                [&] { digits = platform::Today().toString(QStringLiteral("yyMMdd")); });
    return digits;
}

bool ExistCheck(const QString& id) {
    bool failed = false;
    return ExistCheckReporting(id, failed);
}

QString GetDivName(const QString& id, bool title) {
    QString name;
    WithHandler(QStringLiteral("GetDivName"), [&] {
        if (id.startsWith(kind::Main))
            name = title ? title::MainData : title::ShortMain;
        else if (id.startsWith(kind::RefDoc))
            name = title ? title::RefDocData : title::ShortRefDoc;
        else if (id.startsWith(kind::RefFile))
            name = title ? title::RefFileData : title::ShortRefFile;
        else
            name = kUnknown;
    });
    return name;
}

QString GetDataName(const QString& id) {
    QString name;
    WithHandler(QStringLiteral("GetDataName"), [&] {
        auto& rs = Required(NamingTable(id));
        rs.FindFirst(ObjectIdCriteria(id));
        // No item has it, and the cursor still stands on a row just deleted:
        // that is "不明", not a failure. (An empty table still fails as before.)
        if (rs.NoMatch() && rs.RecordCount() > 0) {
            name = kUnknown;
            return;
        }
        name = rs.Text(1) == id ? rs.Text(0) : kUnknown;
    });
    return name;
}

QStringList GetDataNames(const QStringList& ids) {
    QStringList names(ids.size());
    // The Object_IDs of each table, with their places in the list.
    struct Batch {
        RecordsetPtr table;
        QStringList ids;
        std::vector<qsizetype> places;
    };
    Batch batches[3] = {{grsMain, {}, {}}, {grsRefDoc, {}, {}}, {grsRefFile, {}, {}}};
    for (qsizetype i = 0; i < ids.size(); ++i) {
        Batch& batch = batches[NamingIndex(ids[i])];
        batch.ids << ids[i];
        batch.places.push_back(i);
    }
    std::vector<qsizetype> missing;
    WithHandler(QStringLiteral("GetDataName"), [&] {
        for (Batch& batch : batches) {
            if (batch.ids.isEmpty()) continue;
            const auto found = Required(batch.table).LookUp(1, 0, batch.ids);
            for (std::size_t k = 0; k < found.size(); ++k) {
                if (found[k])
                    names[batch.places[k]] =
                        found[k]->isNull() ? QLatin1String("") : found[k]->toString();
                else
                    missing.push_back(batch.places[k]);
            }
        }
    });
    // Rare (a classification of an item deleted elsewhere): each gets what
    // GetDataName gives, "不明", or its report on an empty table.
    for (qsizetype i : missing) names[i] = GetDataName(ids[i]);
    return names;
}

QVariant GetCategoryName(const QString& id) {
    auto& rs = Required(grsCategory_ID);
    rs.FindFirst(QStringLiteral("Category_ID ='") + CriteriaValue(id) + u'\'');
    // As in GetDataName: a miss while the cursor stands on a row just deleted
    // is "不明", not a failure. (An empty table still fails as before.)
    if (rs.NoMatch() && rs.RecordCount() > 0) return kUnknown;
    if (rs.Text(0) == id) return rs.Value(1);
    return kUnknown;
}

RecordsetPtr GetFilterResult(const RecordsetPtr& rs, const QString& criteria) {
    RecordsetPtr result;
    WithHandler(QStringLiteral("GetFilterResult"), [&] {
        auto& source = Required(rs);
        source.SetFilter(criteria);
        result = source.OpenRecordset();
    });
    return result;
}

QString ExtractString(const QString& text, const QString& delimiter) {
    QString tail;
    WithHandler(QStringLiteral("ExtractString"), [&] {
        const qsizetype last = delimiter.isEmpty() ? -1 : text.lastIndexOf(delimiter);
        if (last < 0) {
            ui::MsgBox(QStringLiteral("特定文字列の取得に必要な区切文字が見つかりませんでした。"),
                       ui::mb::OKOnly, title::Extract);
            return;
        }
        tail = text.mid(last + delimiter.size());
    });
    return tail;
}
