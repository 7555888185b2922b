#include "db/dbfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/dbfileview.h"
#include "db/history.h"
#include "db/lookups.h"
#include "db/storedfiles.h"
#include "db/tree.h"
#include "platform/db/backup.h"
#include "platform/db/criteria.h"
#include "platform/db/database.h"
#include "platform/db/dberrors.h"
#include "platform/db/recordset.h"
#include "platform/db/textstore.h"
#include "platform/db/transaction.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"

namespace db = platform::db;
namespace ui = platform::ui;

const char* const kCreateStatements[7] = {
    "CREATE TABLE Main (Name TEXT(50), Object_ID TEXT(12), Explanation TEXT(255), CONSTRAINT "
    "Main_Index UNIQUE (Object_ID));",
    "CREATE TABLE RefDoc (Name TEXT(50), Object_ID TEXT(12), Explanation MEMO, CONSTRAINT "
    "RefDoc_Index UNIQUE (Object_ID));",
    "CREATE TABLE RefFile (Name TEXT(50), Object_ID TEXT(12), Explanation TEXT(255), CONSTRAINT "
    "RefFile_Index UNIQUE (Object_ID));",
    "CREATE TABLE OpenApp (AppName TEXT(50), Path TEXT(255)) ",
    "CREATE TABLE Link (Link_Object_ID TEXT(12), Object_ID TEXT(12), CONSTRAINT Link_Index UNIQUE "
    "(Object_ID, Link_Object_ID));",
    "CREATE TABLE Category_ID (Category_ID TEXT(50), Name TEXT(50), CONSTRAINT Category_ID_Index "
    "UNIQUE (Category_ID));",
    "CREATE TABLE Category (Category_ID TEXT(50), Object_ID TEXT(50), CONSTRAINT Category_Index "
    "UNIQUE (Category_ID, Object_ID));",
};

const QString kDbLocale = QStringLiteral(";LANGID=0x0411;CP=932;COUNTRY=0");

const QString kNoDatabaseStatus = QStringLiteral("展開されているデータベースはありません。");

const char* const kCategoryIndexStatement =
    "CREATE INDEX Category_Object_ID ON Category (Object_ID)";
const char* const kLinkIndexStatement = "CREATE INDEX Link_Link_Object_ID ON Link (Link_Object_ID)";

namespace {

// What the database layer is told of this program's files, before main so
// that no file is made or searched without it: the mark of every new file
// ("LRVX" and format 1), and the text columns whose Like ignores letter case
// and width (the texts of the stored files in their index among them).
[[maybe_unused]] const bool kFileFactsGiven = [] {
    db::Database::SetFileMark({.applicationId = 0x4C525658, .formatVersion = 1});
    db::SetFoldedColumns(
        {QStringLiteral("Name"), QStringLiteral("Explanation"), db::kTextStoreTextColumn});
    return true;
}();

const QString kLocation = QStringLiteral("OpenDbFile");
constexpr int kCategoryIdStatement = 5;
constexpr int kCategoryStatement = 6;

// --- Creating ---------------------------------------------------------------

// A name in the same folder, so that the finished file can be moved into
// place without copying. Short whatever the target is called: a long file
// name must not fail on its temporary twin.
QString TemporaryNameFor(const QString& path) {
    const QString tag = QString::number(QRandomGenerator::global()->generate(), 36);
    return QFileInfo(path).path() + QStringLiteral("/.lorivex-") + tag + QStringLiteral(".tmp");
}

void RemoveDatabaseFile(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

long NumberOfErrno(int error) {
    switch (error) {
        case EEXIST:
            return db::err::DatabaseExists;
        case ENOSPC:
        case EDQUOT:
            return db::err::DiskFull;
        case EROFS:
            return db::err::ReadOnly;
        default:
            return db::err::CannotOpenFile;
    }
}

// Moves the finished file to its name without ever replacing a file that
// appeared there meanwhile.
void MoveIntoPlace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return;
    // File systems without RENAME_NOREPLACE: a hard link refuses an existing
    // name just as well.
    if ((errno == EINVAL || errno == ENOSYS) &&
        ::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return;
    }
    throw platform::Failure(NumberOfErrno(errno), QStringLiteral("cannot name the file ") + to);
}

// The new name survives a crash only once the folder itself is on disk.
void SyncFolderOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).path()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::shared_ptr<db::Database> CreateUnderTemporaryName(const QString& path, QString& temporary) {
    for (int attempt = 0;; ++attempt) {
        temporary = TemporaryNameFor(path);
        try {
            return db::Database::Create(temporary, kDbLocale);
        } catch (const platform::Failure& f) {
            if (f.number() != db::err::DatabaseExists || attempt == 9) throw;
        }
    }
}

// The file appears under its name complete with all seven tables or not at
// all: a failure half-way (a full disk) leaves nothing behind.
void BuildNewFile(const QString& path) {
    if (QFileInfo::exists(path)) throw platform::Failure(db::err::DatabaseExists, path);
    QString temporary;
    auto database = CreateUnderTemporaryName(path, temporary);
    try {
        for (const char* statement : kCreateStatements)
            database->Execute(QString::fromUtf8(statement));
        database->Execute(QString::fromUtf8(kCategoryIndexStatement));
        database->Execute(QString::fromUtf8(kLinkIndexStatement));
        database.reset();
        MoveIntoPlace(temporary, path);
    } catch (...) {
        database.reset();
        RemoveDatabaseFile(temporary);
        throw;
    }
    SyncFolderOf(path);
}

// --- Opening ----------------------------------------------------------------

struct OpenedTables {
    std::shared_ptr<db::Database> database;
    RecordsetPtr main, openApp, refFile, refDoc, link, categoryId, category;
};

// Everything is opened into locals: a file that fails half-way leaves the
// knowledge base that was open before untouched.
OpenedTables OpenTables(DbFileView& view, const QString& path) {
    OpenedTables t;
    t.database = db::Database::Open(path);
    view.ShowDbStatus(QStringLiteral("定義データテーブルを展開中です。"));
    t.main = t.database->OpenRecordset(QStringLiteral("Main"));
    t.openApp = t.database->OpenRecordset(QStringLiteral("OpenApp"));
    view.ShowDbStatus(QStringLiteral("ファイルデータテーブルを展開中です。"));
    t.refFile = t.database->OpenRecordset(QStringLiteral("RefFile"));
    view.ShowDbStatus(QStringLiteral("文献データテーブルを展開中です。"));
    t.refDoc = t.database->OpenRecordset(QStringLiteral("RefDoc"));
    view.ShowDbStatus(QStringLiteral("リンク情報テーブルを展開中です。"));
    t.link = t.database->OpenRecordset(QStringLiteral("Link"));

    if (!TableExistCheck(*t.database, QStringLiteral("Category_ID"))) {
        ui::MsgBox(QStringLiteral("カテゴリ情報テーブルが存在しませんでした。\r\n"
                                  "カテゴリテーブルを作成します。"),
                   ui::mb::OKOnly, title::Convert);
        CreateCategoryTable(*t.database);
    }

    view.ShowDbStatus(QStringLiteral("カテゴリ情報テーブルを展開中です。"));
    t.categoryId = t.database->OpenRecordset(QStringLiteral("Category_ID"));
    view.ShowDbStatus(QStringLiteral("分類情報テーブルを展開中です。"));
    t.category = t.database->OpenRecordset(QStringLiteral("Category"));
    KeepHistory(*t.database, path);
    return t;
}

QString OpenedStatus(const QString& name) {
    return QStringLiteral("データベース (") + name + QStringLiteral(")が展開されています｡ ");
}

// Why a file the engine opened read-only cannot be written, and what the
// user can do; empty for a file that can be written.
QString ReadOnlyNotice(long refusal) {
    switch (refusal) {
        case db::err::ForeignObjects:
            return QStringLiteral(
                "このデータベースには、他のプログラムが組み込んだ処理（トリガーなど）が"
                "含まれています。\r\n保存されているデータを守るため、読み取り専用で展開しました。"
                "データの登録・更新・削除はできません。");
        case db::err::SharedJournal:
            return QStringLiteral(
                "このデータベースは他のプログラムが使用中のため、読み取り専用で展開しました。"
                "\r\nデータを登録するには、そのプログラムを終了してから、データベースを展開し直して"
                "ください。");
        default:
            return {};
    }
}

// The previous database goes when the last of its recordsets does.
void MakeShared(OpenedTables&& t) {
    gdbData = std::move(t.database);
    grsMain = std::move(t.main);
    grsOpenApp = std::move(t.openApp);
    grsRefFile = std::move(t.refFile);
    grsRefDoc = std::move(t.refDoc);
    grsLink = std::move(t.link);
    grsCategory_ID = std::move(t.categoryId);
    grsCategory = std::move(t.category);
}

}  // namespace

void CreateDbFile(const QString& path) {
    WithHandler(kLocation, [&] {
        BuildNewFile(path);
        OpenDbFile(path);
        ui::MsgBox(QStringLiteral("LORIVEX 用のデータベースを作成しました。"), ui::mb::OKOnly);
    });
}

bool CreateCategoryTable() {
    if (!gdbData) throw platform::Failure(platform::errnum::ObjectNotSet);
    return CreateCategoryTable(*gdbData);
}

bool CreateCategoryTable(db::Database& database) {
    // Both tables or neither: a file with Category_ID alone would never be
    // converted again and could not be opened. A Category that is there
    // already is kept, with its rows, so such a file converts at once.
    db::Transaction transaction(database);
    database.Execute(QString::fromUtf8(kCreateStatements[kCategoryIdStatement]));
    if (!TableExistCheck(database, QStringLiteral("Category"))) {
        database.Execute(QString::fromUtf8(kCreateStatements[kCategoryStatement]));
        database.Execute(QString::fromUtf8(kCategoryIndexStatement));
    }
    transaction.Commit();
    return true;
}

namespace {
DamagedFileHandler& DamagedHandler() {
    static DamagedFileHandler handler;
    return handler;
}
}  // namespace

void SetDamagedFileHandler(DamagedFileHandler handler) {
    DamagedHandler() = std::move(handler);
}

bool OfferForDamagedFile(const QString& path) {
    const DamagedFileHandler handler = DamagedHandler();
    return handler && handler(path);
}

bool OpenDbFile(const QString& path) {
    // Offered before the failure of the open is reported: the user hears
    // once that the file is damaged, with the way back.
    if (DamagedHandler() && db::IsDamaged(path) && OfferForDamagedFile(path)) return true;
    bool opened = false;
    WithHandler(kLocation, [&] {
        DbFileView& view = CurrentDbFileView();
        const QString name = ExtractString(path, QStringLiteral("/"));
        view.DataList().Clear();
        view.ShowDbStatus(QStringLiteral("データベース : ") + name +
                          QStringLiteral(" を展開中です。"));
        MakeShared(OpenTables(view, path));
        gintDbState = 2;
        view.EnableDatabaseMenus();
        view.ShowDbStatus(OpenedStatus(name));
        opened = true;
        CreateCategoryTree();
        if (const QString notice = ReadOnlyNotice(gdbData->WriteRefusal()); !notice.isEmpty())
            ui::MsgBox(notice, ui::mb::OKOnly, title::Audit);
        else
            RecoverStoredFiles();
        view.StoredFilesChanged();
    });
    // The status panel names the knowledge base that stayed open, not the
    // step where this one stopped.
    if (!opened) IgnoringFailures([] { CurrentDbFileView().ShowDbStatus(OpenDatabaseStatus()); });
    return opened;
}

QString OpenDatabaseStatus() {
    if (!gdbData) return kNoDatabaseStatus;
    return OpenedStatus(gdbData->path().section(QLatin1Char('/'), -1));
}

bool TableExistCheck(const db::Database& database, const QString& name) {
    const QStringList tables = database.TableDefs();
    return std::find(tables.cbegin(), tables.cend(), name) != tables.cend();
}
