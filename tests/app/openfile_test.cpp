// Opening a file with the desktop's application: each way it fails is
// reported as every other failure, with what to do.

#include <gtest/gtest.h>

#include <signal.h>

#include <QFile>
#include <QTest>

#include "app/handler.h"
#include "app/openfile.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "platform/ui/command.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/responder.h"
#include "support/fixtures.h"

namespace ui = platform::ui;
using testsupport::EventLogLines;

namespace {

const QString kNoApp = QStringLiteral(
    "指定されたファイルはアプリに関連付けられていません。デスクトップの設定で、この種類のファイ"
    "ルを開くアプリを選んでください。");
const QString kNoOpener = QStringLiteral(
    "ファイルを開くためのツール（xdg-open）が見つかりません。xdg-utils "
    "パッケージをインストールしてください。");
const QString kAppFailed = QStringLiteral(
    "関連付けられたアプリでファイルを開けませんでした。デスクトップの設定で、この種類のファイル"
    "を開くアプリを確かめてください。");
const QString kUnreadable =
    QStringLiteral("ファイルを読み取る権限がありません。ファイルのアクセス権を確かめてください。");

QString Report(const QString& location, const QString& description) {
    return QStringLiteral("LORIVEX 障害対策部|対処不能なエラーが発生しました。\r\nLOCATION : ") +
           location + QStringLiteral("\r\nEXPLANATION : ") + description;
}

QString LogLine(const QString& location, long number, const QString& description) {
    return QStringLiteral("2001/02/09, 7:05, LOCATION : ") + location +
           QStringLiteral(", ErrorNumber : ") + QString::number(number) +
           QStringLiteral(", DESCRIPTION : ") + description;
}

class OpenFileTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        platform::SetClock(QDateTime(QDate(2001, 2, 9), QTime(7, 5, 3)));
        file = path(QStringLiteral("見積 1.txt"));
        testsupport::WriteAll(file, "text");
    }
    void TearDown() override {
        platform::SetShellOpener({});
        platform::SetClock({});
    }
    QStringList Boxes() const {
        QStringList boxes;
        for (const auto& box : responder.msgBoxes()) boxes << box.title + u'|' + box.text;
        return boxes;
    }
    // The opener's pid, once the stand-in has written it.
    pid_t StandInPid() const {
        const QString marker = path(QStringLiteral("pid"));
        if (!QTest::qWaitFor([&] { return QFile::exists(marker); })) return 0;
        return testsupport::ReadAll(marker).trimmed().toInt();
    }
    QByteArray WritesItsPid() const {
        const QByteArray marker = path(QStringLiteral("pid")).toUtf8();
        return "echo $$ > '" + marker + ".tmp' && mv '" + marker + ".tmp' '" + marker + "'\n";
    }

    ui::Responder responder;
    testsupport::ScopedEnv env;
    QString file;
};

// What stops the opening at once: the caller's handler reports it.
TEST_F(OpenFileTest, WhatStopsItAtOnceIsReportedByTheCallersHandler) {
    const struct {
        int result;
        long number;
        QString description;
    } cases[] = {
        {platform::kShellNoAssociation, 1001, kNoApp},
        {platform::kShellNoOpener, 1002, kNoOpener},
        {platform::kShellFailed, 1003, kAppFailed},
        {8, 1003, kAppFailed},  // any other failure of the shell
        {platform::kShellAccessDenied, 1004, kUnreadable},
        {platform::kShellFileMissing, 53, QStringLiteral("ファイルが見つかりません。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        platform::SetShellOpener([&](const QString&) { return c.result; });
        responder.clearRecords();
        responder.answerMsgBox(ui::mb::OK);
        const int logged = int(EventLogLines().size());
        EXPECT_FALSE(WithHandler(QStringLiteral("ShowRefFile"), [&] {
            OpenWithApplication(file, QStringLiteral("ShowRefFile"));
        }));
        EXPECT_EQ(Boxes(), QStringList{Report(QStringLiteral("ShowRefFile"), c.description)});
        EXPECT_EQ(responder.msgBoxes()[0].buttons, ui::mb::OKOnly);
        EXPECT_EQ(EventLogLines().mid(logged),
                  QStringList{LogLine(QStringLiteral("ShowRefFile"), c.number, c.description)});
    }
    // Started: nothing to say.
    for (int started : {platform::kShellStarted, 33}) {
        platform::SetShellOpener([&](const QString&) { return started; });
        responder.clearRecords();
        EXPECT_TRUE(WithHandler(QStringLiteral("ShowRefFile"),
                                [&] { OpenWithApplication(file, QStringLiteral("ShowRefFile")); }));
        EXPECT_TRUE(responder.records().empty());
    }
}

// xdg-open started and failed afterwards, as it does in a desktop where it
// runs the application itself: reported under the location given, with its
// event-log line.
TEST_F(OpenFileTest, AFailureOfTheStartedOpenerIsReportedWhenItEnds) {
    testsupport::UseStandInOpener(env, dir(), WritesItsPid() + "sleep 0.2\nexit 4\n");
    responder.answerMsgBox(ui::mb::OK);
    EXPECT_TRUE(WithHandler(QStringLiteral("mnuInfoReadme_Click"),
                            [&] { OpenWithApplication(file, QStringLiteral("OpenDocument")); }));
    EXPECT_TRUE(responder.records().empty());
    EXPECT_GT(StandInPid(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !responder.records().empty(); }, 20000));
    EXPECT_EQ(Boxes(), QStringList{Report(QStringLiteral("OpenDocument"), kAppFailed)});
    EXPECT_EQ(EventLogLines(),
              QStringList{LogLine(QStringLiteral("OpenDocument"), 1003, kAppFailed)});
}

// A failure that comes while a command waits (on a box, a worker) is told
// once that command has ended, never in the middle of it.
TEST_F(OpenFileTest, AFailureThatComesDuringACommandWaitsForItsEnd) {
    testsupport::UseStandInOpener(env, dir(), WritesItsPid() + "exit 3\n");
    bool reapedInside = false;
    ui::RunCommand(nullptr, [&] {
        OpenWithApplication(file, QStringLiteral("ShowRefFile"));
        const ui::CommandWait wait;
        const pid_t pid = StandInPid();
        // Gone once the program has collected its exit status.
        reapedInside = pid > 0 && QTest::qWaitFor([&] { return ::kill(pid, 0) != 0; }, 20000);
        QTest::qWait(50);
        EXPECT_TRUE(responder.records().empty());
        responder.answerMsgBox(ui::mb::OK);
    });
    EXPECT_TRUE(reapedInside);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !responder.records().empty(); }));
    EXPECT_EQ(Boxes(), QStringList{Report(QStringLiteral("ShowRefFile"), kNoApp)});
}

}  // namespace
