// The two documents of the information menu.

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "app/globals.h"
#include "platform/shell.h"
#include "platform/ui/dialogs.h"
#include "support/fixtures.h"
#include "support/recordtest.h"

using namespace recordtest;

namespace {

// Runs once for each pair of menu item and document name: triggers the main window's menu action,
// then checks which path reached the shell opener and which boxes came up. SetUp points gstrCurDir
// at the test folder and installs an opener that records the path and returns shellAnswer, so
// nothing starts on the desktop. A test prepares the file, the answer and the reply to the box
// first, then calls Choose and compares.
struct Document {
    const char* item;
    const char* file;
};

class DocumentsTest : public RecordTest, public ::testing::WithParamInterface<Document> {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        gstrCurDir = dir();
        platform::SetShellOpener([this](const QString& p) {
            opened << p;
            return shellAnswer;
        });
    }
    void TearDown() override {
        // The installed opener holds a pointer to this fixture, so it is taken out before the
        // fixture is gone.
        platform::SetShellOpener({});
        RecordTest::TearDown();
    }
    // A failed ASSERT_NE returns from Choose only, not from the test that called it; the checks
    // after the call still run.
    void Choose() {
        auto* item = form->findChild<QAction*>(QString::fromLatin1(GetParam().item));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());  // no database needed
        item->trigger();
    }
    QString File() const { return QString::fromUtf8(GetParam().file); }
    QStringList opened;
    int shellAnswer = platform::kShellStarted;
};

TEST_P(DocumentsTest, OpensTheDocumentOfTheProgramFolder) {
    testsupport::WriteAll(path(File()), "text");
    Choose();
    EXPECT_EQ(opened, QStringList{dir() + u'/' + File()});
    EXPECT_TRUE(responder.records().empty());
}

TEST_P(DocumentsTest, AMissingDocumentIsNamed) {
    // A folder of that name is no document either.
    for (bool folder : {false, true}) {
        if (folder) {
            ASSERT_TRUE(QDir(dir()).mkdir(File()));
        }
        // The boxes of the first pass are dropped, so that Boxes() holds just the one of this
        // pass.
        responder.clearRecords();
        AnswerOk();
        Choose();
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX システム運用部|『") + File() +
                                       QStringLiteral("』が見つかりませんでした。")});
    }
    EXPECT_TRUE(opened.isEmpty());
}

// A document the desktop cannot open is reported, at once or when the
// opener that was started fails, with what to do.
TEST_P(DocumentsTest, ADocumentThatCannotBeOpenedIsReported) {
    testsupport::WriteAll(path(File()), "text");
    const QString failure = QStringLiteral(
        "LORIVEX 障害対策部|対処不能なエラーが発生しました。\r\nLOCATION : OpenDocument\r\n"
        "EXPLANATION : ");
    shellAnswer = platform::kShellNoOpener;
    AnswerOk();
    Choose();
    EXPECT_EQ(Boxes(), QStringList{failure +
                                   QStringLiteral("ファイルを開くためのツール（xdg-open）が見つかり"
                                                  "ません。xdg-utils "
                                                  "パッケージをインストールしてください。")});

    platform::SetShellOpener({});
    testsupport::ScopedEnv env;
    testsupport::UseStandInOpener(env, path(QStringLiteral("tools")), "sleep 0.1\nexit 4\n");
    responder.clearRecords();
    AnswerOk();
    Choose();
    // The script sleeps first, so Choose returns before the failure is known. The box appears
    // during the wait below, which is why its answer is queued beforehand.
    EXPECT_TRUE(responder.records().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !responder.records().empty(); }, 20000));
    EXPECT_EQ(
        Boxes(),
        QStringList{failure + QStringLiteral("関連付けられたアプリでファイルを開けませんでした。"
                                             "デスクトップの設定で、この種類のファイルを開くア"
                                             "プリを確かめてください。")});
    // One line for each of the two failures, in their order: 1002 for the missing opener, 1003 for
    // the one that was started and failed.
    const QStringList log = testsupport::EventLogLines();
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].contains(QStringLiteral(", LOCATION : OpenDocument, ErrorNumber : 1002, ")));
    EXPECT_TRUE(log[1].contains(QStringLiteral(", LOCATION : OpenDocument, ErrorNumber : 1003, ")));
}

INSTANTIATE_TEST_SUITE_P(Both, DocumentsTest,
                         ::testing::Values(Document{"mnuInfoReadme", "Readme.txt"},
                                           Document{"mnuInfoRef", "LORIVEX 機能仕様.txt"}));

}  // namespace
