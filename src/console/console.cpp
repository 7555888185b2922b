#include "console/console.h"

#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/titles.h"
#include "app/version.h"
#include "mainwin/frmMainMenu.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"

namespace ui = platform::ui;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString BooleanText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The tree's selected node; asking for it with none selected (before a
// database is open) is the failure of an object that is not there.
QString SelectedNodeKey(const frmMainMenu& form) {
    const QString key = form.tvwCategory->SelectedKey();
    if (key.isEmpty()) throw platform::Failure(platform::errnum::ObjectNotSet);
    return key;
}

// The LIST commands select the fixed node of their kind and list it, as a
// click on that node does; without a database there is nothing to list.
void ListNode(frmMainMenu& form, const QString& key) {
    if (form.tvwCategory->IndexOf(key) == 0) return;
    form.tvwCategory->Select(key);
    form.SetDataList();
}

void Say(const QString& text, const QString& title = QString()) {
    ui::MsgBox(text, ui::mb::OKOnly, title);
}

using Command = std::pair<QString, std::function<void(frmMainMenu&)>>;

// In the order they are tested; the first equal word wins.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {QStringLiteral("PRIVATE"),
         [](frmMainMenu&) {
             Say(QStringLiteral("LORIVEXをプライベートモードへ移行します。"), title::Developer);
             gintSystemMode = 1;
         }},
        {QStringLiteral("PUBLIC"),
         [](frmMainMenu&) {
             Say(QStringLiteral("LORIVEXをパブリックモードへ移行します。"), title::Developer);
             gintSystemMode = 0;
         }},
        {QStringLiteral("MODE"),
         [](frmMainMenu&) {
             Say(gintSystemMode == 1
                     ? QStringLiteral("現在LORIVEXはプライベートモードで運用中です。")
                     : QStringLiteral("現在LORIVEXはパブリックモードで運用中です。"));
         }},
        {QStringLiteral("NEW"), [](frmMainMenu& f) { f.mnuFileNew_Click(); }},
        {QStringLiteral("OPEN"), [](frmMainMenu& f) { f.mnuFileOpen_Click(); }},
        {QStringLiteral("LIST"), [](frmMainMenu& f) { ListNode(f, QStringLiteral("DIV")); }},
        {QStringLiteral("LIST/M"), [](frmMainMenu& f) { ListNode(f, QStringLiteral("M_DIV")); }},
        {QStringLiteral("LIST/R"), [](frmMainMenu& f) { ListNode(f, QStringLiteral("R_DIV")); }},
        {QStringLiteral("LIST/F"), [](frmMainMenu& f) { ListNode(f, QStringLiteral("F_DIV")); }},
        {QStringLiteral("ENTRY/M"), [](frmMainMenu& f) { f.mnuEntryMain_Click(); }},
        {QStringLiteral("ENTRY/R"), [](frmMainMenu& f) { f.mnuEntryRefDoc_Click(); }},
        // Announced by the command list beside the other two registrations.
        {QStringLiteral("ENTRY/F"), [](frmMainMenu& f) { f.mnuEntryRefFile_Click(); }},
        {QStringLiteral("CADD"), [](frmMainMenu& f) { f.mnuCategoryEntry_Click(); }},
        {QStringLiteral("CDEL"), [](frmMainMenu& f) { f.mnuCategoryDelete_Click(); }},
        {QStringLiteral("INFO/L"), [](frmMainMenu& f) { f.mnuInfoLink_Click(); }},
        {QStringLiteral("INFO/E"), [](frmMainMenu& f) { f.mnuInfoEntry_Click(); }},
        {QStringLiteral("END"), [](frmMainMenu& f) { f.mnuEnd_Click(); }},
        {QStringLiteral("VER"), [](frmMainMenu&) { Say(kVersionText, title::Disclosure); }},
        {QStringLiteral("CMDLIST"),
         [](frmMainMenu&) { Say(SystemCommandList(), title::Disclosure); }},
        {QStringLiteral("CURDIR"), [](frmMainMenu&) { Say(gstrCurDir, title::Intelligence); }},
        {QStringLiteral("LINKINFO"),
         [](frmMainMenu&) {
             Say(QStringLiteral("LINK_ID : ") + gstrLinkID + kCrLf +
                     QStringLiteral("LINK_MODE : ") + BooleanText(gblnLinkMode) + kCrLf +
                     QStringLiteral("LINK_NAME : ") + gstrLinkName + kCrLf,
                 title::Intelligence);
         }},
        {QStringLiteral("CINFO"),
         [](frmMainMenu&) {
             Say(QStringLiteral("CATEGORY_ID : ") + gstrCategoryID + kCrLf +
                     QStringLiteral("CATEGORY_MODE : ") + BooleanText(gblnCategoryMode) + kCrLf +
                     QStringLiteral("CATEGORY_NAME : ") + gstrCategoryName + kCrLf,
                 title::Intelligence);
         }},
        {QStringLiteral("CID"), [](frmMainMenu& f) { Say(SelectedNodeKey(f), title::Audit); }},
        {QStringLiteral("CID/COUNT"),
         [](frmMainMenu& f) { Say(QString::number(f.tvwCategory->Count()), title::Audit); }},
        {QStringLiteral("CINDEX"),
         [](frmMainMenu& f) {
             Say(QString::number(f.tvwCategory->IndexOf(SelectedNodeKey(f))), title::Audit);
         }},
    };
    return commands;
}

}  // namespace

QString SystemCommandList() {
    return QStringList{
        QStringLiteral("<公開コマンドリスト>"),
        QStringLiteral("NEW        新規データベース作成"),
        QStringLiteral("OPEN       既存データベースの展開"),
        QStringLiteral("LIST       全データの表示"),
        QStringLiteral("LIST/M     定義データの表示"),
        QStringLiteral("LIST/R     文献データの表示"),
        QStringLiteral("LIST/F     ファイルデータの表示"),
        QStringLiteral("ENTRY/M    定義データの登録"),
        QStringLiteral("ENTRY/R    文献データの登録"),
        QStringLiteral("ENTRY/F    ファイルデータの登録"),
        QStringLiteral("INFO/L     リンク状況の表示"),
        QStringLiteral("INFO/E     データ登録状況の表示"),
        QStringLiteral("END        LORIVEXの終了"),
        QStringLiteral("VER        システムバージョンの表示"),
        QStringLiteral("CMDLIST    コマンドリストの表示"),
    }
        .join(kCrLf);
}

void ExecuteSystemCommand(frmMainMenu& form, const QString& strCommand) {
    for (const auto& [word, action] : Commands()) {
        if (word == strCommand) {
            action(form);
            return;
        }
    }
    Say(QStringLiteral("入力されたコマンドは無効です。"), title::Audit);
}

void RunSystemConsole(frmMainMenu& form) {
    const QString prompt = QStringLiteral("システムコマンドを入力してください。") + kCrLf +
                           QStringLiteral(
                               "本画面は基本的にデバック用の画面です。"
                               "公開コマンドは CMDLIST で表示できます。");
    const QString caption = QStringLiteral("システムコマンド入力画面 ") + title::Developer;
    // Cancel gives the empty word, which is refused like any other unknown one.
    ExecuteSystemCommand(form, ui::InputBox(prompt, caption, QString()).toUpper());
}
