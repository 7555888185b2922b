// What a screen reader is told about a window of the toolkit: a window, or a
// dialog while it is shown modally, named by its caption as it changes.

#include <QApplication>
#include <QTimer>

#include "support/screenreader.h"
#include "uitest.h"

using namespace platform::ui;

namespace {

class FormAccessibilityTest : public uitest::UiTest {};

TEST_F(FormAccessibilityTest, AWindowIsReadAsAWindowNamedByItsCaption) {
    auto* form = Forms::Load<Form>(QStringLiteral("frmPlain"));
    form->SetCaption(QStringLiteral("一覧画面"));
    form->Show();
    EXPECT_EQ(screenreader::Line(form), QStringLiteral("Window|一覧画面||"));

    screenreader::Listener listener;
    form->SetCaption(QStringLiteral("検索結果"));
    EXPECT_EQ(screenreader::Line(form), QStringLiteral("Window|検索結果||"));
    EXPECT_EQ(listener.NameChanges(), QStringList{QStringLiteral("frmPlain|検索結果")});
}

// Modal under the scripted responder, and for real.
TEST_F(FormAccessibilityTest, AWindowShownModallyIsADialogUntilItGoes) {
    QStringList seen;
    auto read = [&seen](Form* f) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f);
        seen << screenreader::Line(iface) +
                    (iface->state().modal ? QStringLiteral(" modal") : QString());
    };
    {
        Responder responder;
        responder.onModal(QStringLiteral("frmPicker"), [&](Form* f) {
            read(f);
            f->Unload();
        });
        auto* picker = Forms::Load<Form>(QStringLiteral("frmPicker"));
        picker->SetCaption(QStringLiteral("選択画面"));
        read(picker);
        picker->ShowModal();
    }
    auto* real = Forms::Load<Form>(QStringLiteral("frmPicker"));
    real->SetCaption(QStringLiteral("選択画面"));
    QTimer::singleShot(0, qApp, [&] {
        read(real);
        real->Unload();
    });
    real->ShowModal();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Window|選択画面||"),
                                 QStringLiteral("Dialog|選択画面|| modal"),
                                 QStringLiteral("Dialog|選択画面|| modal")}));
}

}  // namespace
