#pragma once
// Shared helpers of the tests.

#include <gtest/gtest.h>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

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

// Gives every test a state folder of its own (XDG_STATE_HOME), so that the
// event log a test reads holds only that test's lines whatever ran before it
// in the same process. Called by the test mains.
void GiveEveryTestItsOwnStateHome();

}  // namespace testsupport
