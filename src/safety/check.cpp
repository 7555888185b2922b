#include "safety/check.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "db/storedfiles.h"
#include "filetext/filetext.h"
#include "platform/busy.h"
#include "platform/db/filereader.h"

using platform::db::FileReader;

namespace {

// The engine's own check takes most of the time; the rules the rest.
constexpr double kIntegrityShare = 0.85;
// Lines of the engine's findings kept: enough to tell a damaged file.
constexpr int kEngineFindings = 100;

const QString kEmpty = QStringLiteral("（空欄）");

struct ItemTable {
    const char* table;
    char kind;
    QString title;
};
const ItemTable kItemTables[] = {
    {"Main", 'M', QStringLiteral("定義データ")},
    {"RefDoc", 'R', QStringLiteral("文献データ")},
    {"RefFile", 'F', QStringLiteral("ファイルデータ")},
};
constexpr std::size_t kRefFileTable = 2;

bool Digits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

int Number(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

bool ObjectIdBytesOfForm(std::string_view id, char kind) {
    if (id.size() != 12 || id[0] != kind || id[1] != '-' || id[8] != '-' ||
        !Digits(id.substr(2, 6)) || !Digits(id.substr(9, 3)))
        return false;
    // A day of the calendar, and a number of the day from 1.
    return Number(id.substr(9, 3)) > 0 &&
           QDate(2000 + Number(id.substr(2, 2)), Number(id.substr(4, 2)), Number(id.substr(6, 2)))
               .isValid();
}

QString Text(const std::optional<std::string_view>& cell) {
    return cell ? QString::fromUtf8(cell->data(), qsizetype(cell->size())) : QString();
}

QString Shown(const std::optional<std::string_view>& cell) {
    return !cell || cell->empty() ? kEmpty : Text(cell);
}

// The two first columns of a table, by position as the program reads them;
// none when the file lacks the table.
QStringList FirstColumns(FileReader& reader, const QStringList& tables, const QString& table) {
    if (!tables.contains(table)) return {};
    QStringList columns = reader.Columns(table);
    if (columns.size() < 2) return {};
    return columns.mid(0, 2);
}

void Add(CheckReport& report, Finding kind, QString target, QString detail) {
    report.found[std::size_t(kind)].push_back({std::move(target), std::move(detail)});
}

}  // namespace

QString FindingCaption(Finding kind) {
    switch (kind) {
        case Finding::Damaged:
            return QStringLiteral("データベースファイルの破損");
        case Finding::LinkToMissingItem:
            return QStringLiteral("存在しないデータへのリンク");
        case Finding::ClassificationOfMissingItem:
            return QStringLiteral("存在しないデータの分類");
        case Finding::ClassificationIntoMissingCategory:
            return QStringLiteral("存在しないカテゴリへの分類");
        case Finding::RepeatedObjectId:
            return QStringLiteral("重複した Object_ID");
        case Finding::UnknownObjectId:
            return QStringLiteral("形式が不正な Object_ID");
        case Finding::UnknownCategoryId:
            return QStringLiteral("形式が不正な Category_ID");
        case Finding::MissingFile:
            return QStringLiteral("ファイルが見つからないファイルデータ");
        case Finding::UnnamedFile:
            return QStringLiteral("どのデータにも登録されていないファイル");
        case Finding::UnreadableFile:
            return QStringLiteral("内容を読み込めないファイル");
    }
    return {};
}

int CheckReport::Count() const {
    int n = 0;
    for (const auto& rows : found) n += int(rows.size());
    return n;
}

bool ObjectIdOfForm(const QString& id, QChar kind) {
    return kind.unicode() < 0x80 &&
           ObjectIdBytesOfForm(id.toUtf8().toStdString(), char(kind.unicode()));
}

bool CategoryIdOfForm(const QString& id) {
    if (id.isEmpty()) return false;
    // Each level one visible character of its own, as the program hands
    // them out.
    for (const QString& level : id.split(u'-'))
        if (level.size() != 1 || !level[0].isPrint() || level[0].isSurrogate()) return false;
    return true;
}

namespace {

// The program's rules over the tables and the RefFile folder.
void ApplyRules(FileReader& reader, const QString& file, const QString& refFileFolder,
                CheckReport& report, const std::function<void(double)>& tell) {
    const QStringList tables = reader.Tables();
    // The passes over the tables and the folder, for the progress.
    constexpr double kPasses = 7;
    double passes = 0;
    auto passed = [&] {
        if (tell) tell(++passes / kPasses);
    };

    // Every item's Object_ID, with the table it was first seen in.
    std::unordered_map<std::string, std::size_t> items;
    // Repeated ones: how many rows of each table hold them, in the order
    // they were first repeated.
    std::unordered_map<std::string, std::array<int, 3>> repeats;
    std::vector<std::string> repeatOrder;
    // Names the file items give their files.
    std::unordered_set<std::string> fileNames;
    for (std::size_t t = 0; t < std::size(kItemTables); ++t) {
        const ItemTable& table = kItemTables[t];
        const QStringList columns = FirstColumns(reader, tables, QLatin1String(table.table));
        if (columns.isEmpty()) {
            passed();
            continue;
        }
        reader.ForEachRow(QLatin1String(table.table), columns, [&](const FileReader::Cells& row) {
            const auto& name = row[0];
            const auto& id = row[1];
            if (!id || !ObjectIdBytesOfForm(*id, table.kind))
                Add(report, Finding::UnknownObjectId, Shown(id), table.title + u' ' + Text(name));
            if (id) {
                std::string key(*id);
                const auto [at, fresh] = items.try_emplace(key, t);
                if (!fresh) {
                    auto [counts, first] = repeats.try_emplace(key, std::array<int, 3>{});
                    if (first) {
                        counts->second[at->second] = 1;
                        repeatOrder.push_back(key);
                    }
                    ++counts->second[t];
                }
            }
            if (t == kRefFileTable) {
                if (name) fileNames.emplace(*name);
                if (StoredFilePath(refFileFolder, Text(name)).isEmpty())
                    Add(report, Finding::MissingFile, Shown(id), Shown(name));
            }
        });
        passed();
    }
    for (const std::string& key : repeatOrder) {
        QStringList where;
        const auto& counts = repeats[key];
        for (std::size_t t = 0; t < counts.size(); ++t)
            if (counts[t] > 0)
                where << kItemTables[t].title + QStringLiteral(" %1 件").arg(counts[t]);
        Add(report, Finding::RepeatedObjectId, QString::fromStdString(key),
            where.join(QStringLiteral("、")));
    }
    auto stored = [&](const std::optional<std::string_view>& id) {
        return id && items.count(std::string(*id)) > 0;
    };

    std::unordered_set<std::string> categories;
    if (const QStringList columns = FirstColumns(reader, tables, QStringLiteral("Category_ID"));
        !columns.isEmpty())
        reader.ForEachRow(
            QStringLiteral("Category_ID"), columns, [&](const FileReader::Cells& row) {
                if (!row[0] || !CategoryIdOfForm(Text(row[0])))
                    Add(report, Finding::UnknownCategoryId, Shown(row[0]), Text(row[1]));
                if (row[0]) categories.emplace(*row[0]);
            });
    passed();

    if (const QStringList columns = FirstColumns(reader, tables, QStringLiteral("Link"));
        !columns.isEmpty())
        reader.ForEachRow(QStringLiteral("Link"), columns, [&](const FileReader::Cells& row) {
            QStringList missing;
            for (const auto& id : row)
                if (!stored(id)) missing << Shown(id);
            if (missing.isEmpty()) return;
            ++report.danglingLinks;
            Add(report, Finding::LinkToMissingItem, missing.join(QStringLiteral("、")),
                QStringLiteral("リンク %1 - %2").arg(Shown(row[0]), Shown(row[1])));
        });
    passed();

    if (const QStringList columns = FirstColumns(reader, tables, QStringLiteral("Category"));
        !columns.isEmpty())
        reader.ForEachRow(QStringLiteral("Category"), columns, [&](const FileReader::Cells& row) {
            const bool noCategory = !row[0] || categories.count(std::string(*row[0])) == 0;
            const bool noItem = !stored(row[1]);
            if (noItem)
                Add(report, Finding::ClassificationOfMissingItem, Shown(row[1]),
                    QStringLiteral("カテゴリ ") + Shown(row[0]));
            if (noCategory)
                Add(report, Finding::ClassificationIntoMissingCategory, Shown(row[0]),
                    QStringLiteral("データ ") + Shown(row[1]));
            if (noItem || noCategory) ++report.danglingClassifications;
        });
    passed();

    // Listed only: the program never removes a file of the folder.
    const QDir folder(refFileFolder);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name == kStoredFilesWorkFolder || fileNames.count(name.toStdString()) > 0) continue;
        Add(report, Finding::UnnamedFile, name, QStringLiteral("%1 バイト").arg(entry.size()));
    }
    // What the text index could not read of the files items still name.
    for (const UnreadableFile& file : UnreadableFileNames(TextIndexPathOf(file)))
        if (fileNames.count(file.name.toStdString()) > 0)
            Add(report, Finding::UnreadableFile, file.name, file.reason);
    passed();
}

}  // namespace

CheckReport CheckKnowledgeBase(const QString& file, const QString& refFileFolder,
                               const std::atomic<bool>& cancel,
                               const std::function<void(double)>& progress) {
    auto tell = [&](double share) {
        if (progress) progress(share);
    };
    // While the engine checks every page, the rules read the tables on a
    // connection of their own, from the same state of the file: the
    // engine's read lock, taken first, holds off every commit meanwhile.
    CheckReport rules;
    std::exception_ptr rulesFailure;
    std::uint32_t rulesStamp = 0;
    FileReader reader(file, cancel);
    std::jthread tables;
    const QStringList engine = reader.CheckIntegrity(
        kEngineFindings, [&](double share) { tell(share * kIntegrityShare); },
        [&] {
            tables = std::jthread([&] {
                rulesFailure = platform::CaughtFailure([&] {
                    FileReader own(file, cancel);
                    rulesStamp = own.FileVersion();
                    ApplyRules(own, file, refFileFolder, rules, {});
                });
            });
        });
    if (tables.joinable()) tables.join();

    CheckReport report;
    const QString fileName = QFileInfo(file).fileName();
    for (const QString& line : engine) Add(report, Finding::Damaged, fileName, line);
    // What a damaged file holds cannot be trusted.
    if (report.Damaged()) {
        tell(1.0);
        return report;
    }
    if (rulesFailure) std::rethrow_exception(rulesFailure);
    const std::uint32_t stamp = reader.FileVersion();
    if (rulesStamp == stamp) {
        report = std::move(rules);
    } else {
        // The two did not read one state: the rules again, after the check.
        ApplyRules(reader, file, refFileFolder, report,
                   [&](double share) { tell(kIntegrityShare + (1 - kIntegrityShare) * share); });
    }
    report.stamp = stamp;
    tell(1.0);
    return report;
}
