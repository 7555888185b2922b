#pragma once
// Shared helpers of the tests.

#include <gtest/gtest.h>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

#include "support/scoped_env.h"

// Lets gtest print QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace testsupport {

// A fresh temporary folder per test.
class TempDirTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString dir() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};

// The whole content of a file (empty when it cannot be read).
QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);

// The event log lines written so far in this test.
QStringList EventLogLines();

// Stand-ins for xdg-utils in folder/bin, first on PATH while env lives:
// xdg-mime finds an application for every file, and xdg-open runs the
// script body given ("$1" is the file).
void UseStandInOpener(ScopedEnv& env, const QString& folder, const QByteArray& openerBody);

// For a test that root would pass for the wrong reason (root writes into a
// write-protected file and into any folder): run as root where the machine
// can drop to the unprivileged user nobody (setpriv, or runuser), runs this
// same test again in a child process as nobody and gives true; the caller
// then returns, and the child's failures are this test's. Otherwise, or when
// nobody cannot run the test here, gives false and the test goes on here.
bool RanAsUnprivilegedChild();

// Gives every test a state folder of its own (XDG_STATE_HOME), so that the
// event log a test reads holds only that test's lines whatever ran before it
// in the same process, and a configuration folder of its own
// (XDG_CONFIG_HOME) for the settings. Called by the test mains.
void GiveEveryTestItsOwnStateHome();

}  // namespace testsupport
