#pragma once
// Helpers of the database layer's tests: the program's creation statements,
// a fresh database in a temporary folder, and the number of a failure.

#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/db/criteria.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/db/textstore.h"
#include "platform/failure.h"
#include "support/fixtures.h"

namespace dbtest {

inline const QString kMain = QStringLiteral(
    "CREATE TABLE Main (Name TEXT(50), Object_ID TEXT(12), Explanation TEXT(255), "
    "CONSTRAINT Main_Index UNIQUE (Object_ID));");
inline const QString kRefDoc = QStringLiteral(
    "CREATE TABLE RefDoc (Name TEXT(50), Object_ID TEXT(12), Explanation MEMO, "
    "CONSTRAINT RefDoc_Index UNIQUE (Object_ID));");
inline const QString kRefFile = QStringLiteral(
    "CREATE TABLE RefFile (Name TEXT(50), Object_ID TEXT(12), Explanation TEXT(255), "
    "CONSTRAINT RefFile_Index UNIQUE (Object_ID));");
inline const QString kOpenApp =
    QStringLiteral("CREATE TABLE OpenApp (AppName TEXT(50), Path TEXT(255)) ");
inline const QString kLink = QStringLiteral(
    "CREATE TABLE Link (Link_Object_ID TEXT(12), Object_ID TEXT(12), "
    "CONSTRAINT Link_Index UNIQUE (Object_ID, Link_Object_ID));");
inline const QString kCategoryId = QStringLiteral(
    "CREATE TABLE Category_ID (Category_ID TEXT(50), Name TEXT(50), "
    "CONSTRAINT Category_ID_Index UNIQUE (Category_ID));");
inline const QString kCategory = QStringLiteral(
    "CREATE TABLE Category (Category_ID TEXT(50), Object_ID TEXT(50), "
    "CONSTRAINT Category_Index UNIQUE (Category_ID, Object_ID));");

inline QStringList AllStatements() {
    return {kMain, kRefDoc, kRefFile, kOpenApp, kLink, kCategoryId, kCategory};
}

// The mark and the folded columns the program gives the layer before main.
[[maybe_unused]] inline const bool kProgramFactsGiven = [] {
    platform::db::Database::SetFileMark({.applicationId = 0x4C525658, .formatVersion = 1});
    platform::db::SetFoldedColumns({QStringLiteral("Name"), QStringLiteral("Explanation"),
                                    platform::db::kTextStoreTextColumn});
    return true;
}();

inline const QString kLocale = QStringLiteral(";LANGID=0x0411;CP=932;COUNTRY=0");

// The number of the Failure that `f` throws; 0 when it throws none.
inline long FailureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::Failure& e) {
        return e.number();
    }
    return 0;
}

// A temporary folder with a new knowledge base holding the seven tables.
class DbTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        m_path = path(QStringLiteral("kb.mdb"));
        m_db = platform::db::Database::Create(m_path, kLocale);
        for (const QString& s : AllStatements()) m_db->Execute(s);
    }

    // Adds one row through `rs` (AddNew, fields in order, Update).
    static void Add(platform::db::Recordset& rs, const QVariantList& values) {
        rs.AddNew();
        for (int i = 0; i < values.size(); ++i) rs.SetValue(i, values[i]);
        rs.Update();
    }

    // Adds rows to a table through a recordset of its own.
    void Fill(const QString& table, const QList<QVariantList>& rows) {
        auto rs = m_db->OpenRecordset(table);
        for (const auto& r : rows) Add(*rs, r);
    }

    // Field `column` of every row, walking from the first to the end (the
    // current record is left at the end).
    static QStringList Walk(platform::db::Recordset& rs, int column = 1) {
        QStringList out;
        if (rs.RecordCount() == 0) return out;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) out << rs.Text(column);
        return out;
    }

    QString m_path;
    std::shared_ptr<platform::db::Database> m_db;
};

}  // namespace dbtest
