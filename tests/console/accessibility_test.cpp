// The console as a screen reader reads it: its real input box and the real
// message box of its answer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/globals.h"
#include "app/titles.h"
#include "mainwin/frmMainMenu.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "support/fixtures.h"
#include "support/screenreader.h"

namespace ui = platform::ui;

namespace {

// The main window without the scripted responder: the console's boxes are
// the real dialogs a person gets.
class ConsoleAccessibilityTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        ui::SetApplicationTitle(title::Application);
        form = ui::Forms::Instance<frmMainMenu>();
        form->Show();
    }
    void TearDown() override {
        ui::Forms::DestroyAll();
        ResetProgramState();
        ui::SetApplicationTitle({});
    }
    frmMainMenu* form = nullptr;
};

// Reads the modal dialog open next as a screen reader does, then lets act
// answer it.
template <class Dialog>
void ReadNextDialog(QStringList& heard, std::function<void(Dialog*)> act) {
    QTimer::singleShot(0, qApp, [&heard, act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            heard << QStringLiteral("no dialog");
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        heard << screenreader::Line(dialog)
              << screenreader::Walk(dialog, {QAccessible::StaticText, QAccessible::EditableText});
        act(dialog);
    });
}

TEST_F(ConsoleAccessibilityTest, TheCommandBoxAndItsAnswerAreReadWithTheirTitlesAndTexts) {
    QStringList heard;
    ReadNextDialog<QInputDialog>(heard, [&heard](QInputDialog* input) {
        input->setTextValue(QStringLiteral("VER"));
        ReadNextDialog<QMessageBox>(heard, [](QMessageBox* box) { box->accept(); });
        input->accept();
    });
    QTest::keyClick(form->tvwCategory, Qt::Key_Escape, Qt::ShiftModifier);
    // The box that takes the word is named by its prompt.
    const QString prompt = QStringLiteral(
        "システムコマンドを入力してください。\n"
        "本画面は基本的にデバック用の画面です。公開コマンドは CMDLIST で表示できます。");
    EXPECT_EQ(
        heard,
        (QStringList{QStringLiteral("Dialog|システムコマンド入力画面 LORIVEX 開発者 / VELMIRA||"),
                     QStringLiteral("StaticText|") + prompt + QStringLiteral("||"),
                     QStringLiteral("EditableText|") + prompt + QStringLiteral("||"),
                     QStringLiteral("AlertMessage|LORIVEX 情報公開部|System Ver.1.30 (Ver.2.00β)|"),
                     QStringLiteral("StaticText|System Ver.1.30 (Ver.2.00β)||")}));
}

}  // namespace
