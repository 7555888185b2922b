#include "support/fixtures.h"

#include <QFile>
#include <optional>

#include "platform/eventlog.h"
#include "support/scoped_env.h"

namespace testsupport {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList EventLogLines() {
    const QString text = QString::fromUtf8(ReadAll(platform::EventLogPath()));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

namespace {

class OwnStateHome : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        m_dir.emplace();
        m_env.emplace();
        if (m_dir->isValid())
            m_env->set("XDG_STATE_HOME", m_dir->path().toUtf8());
        else
            ADD_FAILURE() << "no temporary state folder: " << m_dir->errorString().toStdString();
    }
    // Listeners end in reverse order, after the test's own fixture is gone.
    void OnTestEnd(const ::testing::TestInfo&) override {
        m_env.reset();
        m_dir.reset();
    }

    std::optional<QTemporaryDir> m_dir;
    std::optional<ScopedEnv> m_env;
};

}  // namespace

void GiveEveryTestItsOwnStateHome() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new OwnStateHome);
}

}  // namespace testsupport
