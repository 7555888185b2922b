/*
 * Derives the trash from the recorded history instead of keeping a store of its own. TrashEntries
 * collects the deleted rows of the item tables, each with the Link and Category rows that the same
 * command deleted. The entries carry the recorded values and the change ids, so RestoreFromTrash
 * can write the rows back in one transaction and PurgeFromTrash can tell the history what to
 * forget. Without an open knowledge base or a history the list is empty.
 */
#include "safety/trash.h"

#include <QHash>
#include <algorithm>
#include <map>

#include "app/globals.h"
#include "app/handler.h"
#include "categories/classify.h"
#include "db/lookups.h"
#include "db/required.h"
#include "db/transaction.h"
#include "platform/db/history.h"
#include "platform/db/recordset.h"

using platform::db::History;

namespace {

const QString kItemTables[] = {QStringLiteral("Main"), QStringLiteral("RefDoc"),
                               QStringLiteral("RefFile")};

// An absent row or a row too short for the column gives an empty string.
QString Text(const std::optional<QVariantList>& row, int column) {
    return row && column < row->size() ? row->at(column).toString() : QString();
}

// A link counts in either direction, so (A, B) is found when asked for (B, A).
bool Linked(const QString& a, const QString& b) {
    const QString criteria = QStringLiteral(
                                 "(Link_Object_ID ='%1' AND Object_ID ='%2') OR "
                                 "(Link_Object_ID ='%2' AND Object_ID ='%1')")
                                 .arg(CriteriaValue(a), CriteriaValue(b));
    return Required(GetFilterResult(grsLink, criteria)).RecordCount() > 0;
}

bool CategoryExists(const QString& id) {
    return Required(grsCategory_ID).LookUp(0, 0, {id}).front().has_value();
}

}  // namespace

std::vector<TrashEntry> TrashEntries() {
    std::vector<TrashEntry> entries;
    History* history = gdbData ? gdbData->history() : nullptr;
    if (!history) return entries;
    std::map<std::int64_t, std::vector<History::Change>> commands;
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    for (const QString& table : kItemTables) {
        for (const History::Deletion& d : history->Deletions(table)) {
            TrashEntry e;
            e.change = d.change.id;
            e.deletedAt = d.command.at;
            e.table = table;
            e.row = d.change.before.value_or(QVariantList());
            e.name = Text(d.change.before, 0);
            e.id = Text(d.change.before, 1);
            // The changes of a command are read once and shared: a command that deleted three
            // items is looked up in the history for the first of them only.
            auto [at, fresh] = commands.try_emplace(d.command.id);
            if (fresh) at->second = history->Changes(d.command.id);
            // What the same command took with it.
            for (const History::Change& c : at->second) {
                // Only deletions pass: an added row has no before, and an edited one has both
                // before and after.
                if (c.after || !c.before) continue;
                if (c.table == QLatin1String("Link") &&
                    (Text(c.before, 0) == e.id || Text(c.before, 1) == e.id)) {
                    // A link between two items deleted by the same command ends up in the entries
                    // of both.
                    e.links.emplace_back(Text(c.before, 0), Text(c.before, 1));
                    e.related.push_back(c.id);
                } else if (c.table == QLatin1String("Category") && Text(c.before, 1) == e.id) {
                    e.categories << Text(c.before, 0);
                    e.related.push_back(c.id);
                }
            }
            order.emplace_back(d.command.id, entries.size());
            entries.push_back(std::move(e));
        }
    }
    // The latest deletion first, and in a deletion its rows' order.
    std::vector<TrashEntry> sorted;
    // Higher command ids come first, and within a command lower change ids. Changes 20 and 21 of
    // command 7 and change 30 of command 9 come out as 30, 20, 21. The comparison reads entries,
    // so they are moved out only after the sort.
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first
                                  : entries[a.second].change < entries[b.second].change;
    });
    for (const auto& [command, index] : order) sorted.push_back(std::move(entries[index]));
    return sorted;
}

bool RestoreFromTrash(const std::vector<TrashEntry>& entries) {
    bool restored = false;
    WithHandler(QStringLiteral("RestoreFromTrash"), [&] {
        if (entries.empty()) return;
        History* history = Required(gdbData).history();
        QString label = QStringLiteral("ごみ箱から復元 ") + entries.front().name;
        if (entries.size() > 1) label += QStringLiteral(" ほか %1 件").arg(entries.size() - 1);
        auto transaction = BeginTransaction(label);
        QHash<QString, QString> ids;  // the Object_ID it had → the one it has now
        for (const TrashEntry& e : entries) {
            QString id = e.id;
            // Taken meanwhile: the next free one of its kind and day.
            if (!ExistCheck(id)) id = CreateObject_IDOn(id.left(1), id.mid(2, 6));
            // Leaves before Commit, so one item without a usable ID stops the restore of all the
            // chosen ones.
            if (id.isEmpty()) return;
            auto& rs = Required(DataTableOf(id));
            rs.AddNew();
            // Column 1 takes the ID settled above, which may differ from the recorded one; the
            // loop ends at the shorter of the table's fields and the recorded row.
            for (int i = 0; i < rs.FieldCount() && i < e.row.size(); ++i)
                rs.SetValue(i, i == 1 ? QVariant(id) : e.row[i]);
            rs.Update();
            ids.insert(e.id, id);
            if (history) history->MarkRestored(e.change);
        }
        auto now = [&](const QString& id) { return ids.value(id, id); };
        // Links wait for a second pass because both ends must be stored and their new IDs known.
        // If A comes back as A2 together with B, the link (A, B) is written as (A2, B).
        for (const TrashEntry& e : entries) {
            for (const auto& [from, to] : e.links) {
                const QString a = now(from), b = now(to);
                // Skips a link whose other end is not stored, and one that exists already, such as
                // a link carried by both of two restored entries.
                if (!IsStoredItem(a) || !IsStoredItem(b) || Linked(a, b)) continue;
                auto& links = Required(grsLink);
                links.AddNew();
                links.SetValue(0, a);
                links.SetValue(1, b);
                links.Update();
            }
            for (const QString& category : e.categories)
                if (CategoryExists(category)) ClassifyCategory(category, now(e.id));
        }
        transaction.Commit();
        // Set only after Commit, so an empty list, an early return or an exception leaves the
        // result false.
        restored = true;
    });
    return restored;
}

bool PurgeFromTrash(const std::vector<TrashEntry>& entries) {
    return WithHandler(QStringLiteral("PurgeFromTrash"), [&] {
        History* history = Required(gdbData).history();
        if (!history) return;
        std::vector<std::int64_t> changes;
        for (const TrashEntry& e : entries) {
            changes.push_back(e.change);
            // The Link and Category deletions listed with the item are forgotten along with its
            // own.
            changes.insert(changes.end(), e.related.begin(), e.related.end());
        }
        history->Forget(changes);
    });
}
