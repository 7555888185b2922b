// The two documents of the information menu.

#include <gtest/gtest.h>

#include <QDir>

#include "app/globals.h"
#include "platform/shell.h"
#include "platform/ui/dialogs.h"
#include "support/fixtures.h"
#include "support/recordtest.h"

using namespace recordtest;

namespace {

// The object name of a menu action and the file it is meant to open.
struct Document {
    const char* item;
    const char* file;
};

class DocumentsTest : public RecordTest, public ::testing::WithParamInterface<Document> {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        // The program looks for its documents in this folder, so it is pointed at the test folder.
        gstrCurDir = dir();
        // Nothing is launched: the path is only noted in opened, where the tests read it.
        platform::SetShellOpener([this](const QString& p) {
            opened << p;
            return 42;
        });
    }
    void TearDown() override {
        // The opener holds a pointer to this fixture and must not outlive it.
        platform::SetShellOpener({});
        RecordTest::TearDown();
    }
    void Choose() {
        auto* item = form->findChild<QAction*>(QString::fromLatin1(GetParam().item));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());  // no database needed
        item->trigger();
    }
    QString File() const { return QString::fromUtf8(GetParam().file); }
    QStringList opened;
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
        // The first pass finds nothing under the name, the second a folder. Both must give the
        // same message, and opened is checked after the loop so that it covers both.
        if (folder) {
            ASSERT_TRUE(QDir(dir()).mkdir(File()));
        }
        responder.clearRecords();
        AnswerOk();
        Choose();
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX システム運用部|『") + File() +
                                       QStringLiteral("』が見つかりませんでした。")});
    }
    EXPECT_TRUE(opened.isEmpty());
}

// The second name has Japanese letters and a space, so it also shows that such a path reaches the
// opener unchanged.
INSTANTIATE_TEST_SUITE_P(Both, DocumentsTest,
                         ::testing::Values(Document{"mnuInfoReadme", "Readme.txt"},
                                           Document{"mnuInfoRef", "LORIVEX 機能仕様.txt"}));

}  // namespace
