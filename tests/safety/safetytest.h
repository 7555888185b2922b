#pragma once
// The fixture of the safety net's tests: the main window on a small
// knowledge base 知識.mdb in the program folder, with one stored file in
// RefFile, the clock pinned, and the safety net's state put back afterwards.

#include <QString>
#include <QStringList>

#include "support/program.h"

namespace safetytest {

// Rows of a query on a file, through a connection of its own, fields joined
// by '|'.
QStringList Query(const QString& path, const char* sql);
// Runs statements on a file through a connection of its own.
void Exec(const QString& path, const char* sql);
// The names in a folder, hidden ones too, sorted.
QStringList FilesIn(const QString& folder);

class SafetyTest : public testsupport::ProgramTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QString kb;
    QString backupDir() const { return dir() + QStringLiteral("/Backup/知識"); }
    // The rows of every table but OpenApp, one text, for comparing files.
    static QString Content(const QString& path);
};

}  // namespace safetytest
