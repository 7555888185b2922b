#include "search/frmFind.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <array>
#include <functional>

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/lookups.h"
#include "db/vocabulary.h"
#include "links/links.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/twips.h"
#include "records/frmDataSelect.h"

namespace ui = platform::ui;
using platform::ui::Describe;
using platform::ui::EventHook;

namespace {

constexpr double kWidth = 5520;
constexpr double kHeight = 2400;
constexpr int kNoRecord = 3021;

QCheckBox* MakeKindBox(QWidget* parent, const char* name, const QString& caption,
                       const QString& accessibleName, double top) {
    auto* box = new QCheckBox(caption, parent);
    Describe(box, name, accessibleName);
    box->setChecked(true);
    box->setFocusPolicy(Qt::StrongFocus);
    ui::MoveTwips(box, 1560, top, 2280, 300);
    return box;
}

// Name or Explanation contains text anywhere. The text is one quoted value
// with its quotes doubled, so a quote is searched for as a quote; the
// engine's "*" and "?" keep their meaning.
QString ContainsCriteria(const QString& text) {
    const QString pattern = QStringLiteral("'*") + CriteriaValue(text) + QStringLiteral("*'");
    return QStringLiteral("Name Like ") + pattern + QStringLiteral(" OR Explanation Like ") +
           pattern;
}

}  // namespace

frmFind::frmFind() : Form(QStringLiteral("frmFind")) {
    SetCaption(QStringLiteral("全文検索画面"));

    lblFind = new QLabel(QStringLiteral("検索文字列 ："), this);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    ui::MoveTwips(lblFind, 120, 150, 1380, 255);

    txtFind = new QLineEdit(this);
    Describe(txtFind, "txtFind", QStringLiteral("検索文字列"));
    ui::MoveTwips(txtFind, 1560, 100, 3720, 330);
    lblFind->setBuddy(txtFind);

    chkMain = MakeKindBox(this, "chkMain", QStringLiteral("定義データ(&M)"),
                          QStringLiteral("定義データ"), 560);
    chkRefDoc = MakeKindBox(this, "chkRefDoc", QStringLiteral("文献データ(&R)"),
                            QStringLiteral("文献データ"), 900);
    chkRefFile = MakeKindBox(this, "chkRefFile", QStringLiteral("ファイルデータ(&F) "),
                             QStringLiteral("ファイルデータ"), 1240);

    cmdFind = new QPushButton(QStringLiteral("検索(&S)"), this);
    Describe(cmdFind, "cmdFind", QStringLiteral("検索"));
    cmdFind->setDefault(true);
    ui::MoveTwips(cmdFind, 4080, 1180, 1200, 375);

    setTabOrder(txtFind, chkMain);
    setTabOrder(chkMain, chkRefDoc);
    setTabOrder(chkRefDoc, chkRefFile);
    setTabOrder(chkRefFile, cmdFind);
    txtFind->setFocus();

    ConnectClick(cmdFind, "cmdFind_Click", this, &frmFind::cmdFind_Click);
    new EventHook(txtFind, [this](QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        const int code = ui::KeyCode(static_cast<QKeyEvent*>(e));
        bool closed = false;
        WithHandler(QStringLiteral("txtFind_KeyPress"), [&] {
            txtFind_KeyPress(code);
            closed = !isLoaded();
        });
        return closed;
    });

    // Enter belongs to the window, whichever control has the focus.
    SetKeyPreview(true);
    ui::ResizeWindowTwips(this, kWidth, kHeight);
}

void frmFind::cmdFind_Click() {
    if (!chkMain->isChecked() && !chkRefDoc->isChecked() && !chkRefFile->isChecked()) {
        ui::MsgBox(QStringLiteral("検索するデータの種別が選択されていません。"), ui::mb::OKOnly,
                   title::Audit);
    } else if (txtFind->text().isEmpty()) {
        ui::MsgBox(QStringLiteral("検索する文字列が入力されていません。"), ui::mb::OKOnly,
                   title::Audit);
    } else {
        const QString criteria = ContainsCriteria(txtFind->text());
        struct Kind {
            const QCheckBox* box;
            RecordsetPtr table;
            const QString& title;
        };
        const std::array kinds{Kind{chkMain, grsMain, title::MainData},
                               Kind{chkRefDoc, grsRefDoc, title::RefDocData},
                               Kind{chkRefFile, grsRefFile, title::RefFileData}};
        for (const Kind& kind : kinds) {
            if (!kind.box->isChecked()) continue;
            const RecordsetPtr hits = GetFilterResult(kind.table, criteria);
            // GetFilterResult has reported its failure; listing nothing would
            // only report it again under another name.
            if (!hits) continue;
            const int listed = CreateDataList(hits, false, true);
            // The count beside the list counts the list: every kind appended
            // so far and the hits of earlier searches still shown, not only
            // this kind's hits.
            if (auto* results =
                    qobject_cast<frmDataSelect*>(ui::Forms::Find(QStringLiteral("frmDataSelect"))))
                results->sbStatus->SetText(
                    3, kShownCountPrefix + QString::number(results->lsvData->Count()));
            if (listed == kNoRecord) ui::MsgBox(kNotFoundText, ui::mb::OKOnly, kind.title);
        }
    }
    // A refused search loads no hidden selection window just to name it: a
    // later link would open under this caption.
    if (auto* results =
            qobject_cast<frmDataSelect*>(ui::Forms::Find(QStringLiteral("frmDataSelect"))))
        results->SetCaption(QStringLiteral("検索結果"));
}

bool frmFind::Form_KeyDown(int keyCode, int) {
    if (keyCode != ui::key::Return) return false;
    WithHandler(QStringLiteral("Form_KeyDown"), [&] { cmdFind->click(); });
    return true;
}

void frmFind::txtFind_KeyPress(int keyAscii) {
    if (keyAscii == ui::key::Escape) Unload();
}
