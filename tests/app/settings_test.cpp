// The program's settings file and the list of recent knowledge bases kept in it.

#include "app/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "support/fixtures.h"

namespace {

class SettingsTest : public testsupport::TempDirTest {};

TEST_F(SettingsTest, RecentDatabasesAreTheLastFiveRememberedEachOnceTheLatestFirst) {
    EXPECT_TRUE(RecentDatabases().isEmpty());
    QStringList files;
    for (int i = 1; i <= 7; ++i) files << path(QStringLiteral("知識%1.mdb").arg(i));
    for (const QString& file : files) RememberRecentDatabase(file);
    EXPECT_EQ(RecentDatabases(), (QStringList{files[6], files[5], files[4], files[3], files[2]}));

    // Again: moved to the top, not listed twice, also when named otherwise.
    RememberRecentDatabase(dir() + QStringLiteral("/./sub/../知識4.mdb"));
    EXPECT_EQ(RecentDatabases(), (QStringList{files[3], files[6], files[5], files[4], files[2]}));

    // Kept in the program's settings file, in the configuration home.
    const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/lorivex/lorivex.conf");
    EXPECT_TRUE(QFile::exists(conf));
    EXPECT_TRUE(testsupport::ReadAll(conf).contains(files[3].toUtf8()));
}

TEST_F(SettingsTest, ARecentListEditedByHandIsTakenAsItFits) {
    {
        QSettings settings = ProgramSettings();
        settings.setValue(
            QStringLiteral("recent/databases"),
            QStringList{QString(), path(QStringLiteral("a.mdb")), path(QStringLiteral("a.mdb")),
                        QStringLiteral("rel.mdb"), path(QStringLiteral("b.mdb")),
                        path(QStringLiteral("c.mdb")), path(QStringLiteral("d.mdb")),
                        path(QStringLiteral("e.mdb"))});
    }
    // Empty, relative and repeated entries are left out.
    EXPECT_EQ(RecentDatabases(),
              (QStringList{path(QStringLiteral("a.mdb")), path(QStringLiteral("b.mdb")),
                           path(QStringLiteral("c.mdb")), path(QStringLiteral("d.mdb")),
                           path(QStringLiteral("e.mdb"))}));
}

}  // namespace
