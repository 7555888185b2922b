/*
 * Turns one typed word into one action by way of a table. RunSystemConsole prompts and upper-cases
 * the answer, ExecuteSystemCommand searches Commands() for the equal word, and the action found
 * calls back into the main window through ConsoleHost, works on globals, starts a backup or shows
 * a text. The host is handed down with each call and never stored. Nothing here catches a failure,
 * so one thrown by an action ends the command and reaches the caller of the console.
 */
#include "console/console.h"

#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/titles.h"
#include "app/version.h"
#include "db/vocabulary.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "safety/backups.h"

namespace ui = platform::ui;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString BooleanText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The tree's selected node; asking for it with none selected (before a
// database is open) is the failure of an object that is not there.
QString SelectedNodeKey(ConsoleHost& host) {
    const QString key = host.CategoryTree().SelectedKey();
    // Thrown before any box is built, so CID and CINDEX show nothing of their own when no node is
    // selected.
    if (key.isEmpty()) throw platform::Failure(platform::errnum::ObjectNotSet);
    return key;
}

// The LIST commands select the fixed node of their kind and list it, as a
// click on that node does; without a database there is nothing to list.
void ListNode(ConsoleHost& host, const QString& key) {
    // IndexOf gives 0 for a key the tree does not hold, as with the empty tree before a database
    // is open; the command then ends without a message.
    if (host.CategoryTree().IndexOf(key) == 0) return;
    // The selection has to come first: SetDataList takes no key, so the node to list can reach it
    // only through the tree.
    host.CategoryTree().Select(key);
    host.SetDataList();
}

void Say(const QString& text, const QString& title = QString()) {
    ui::MsgBox(text, ui::mb::OKOnly, title);
}

using Command = std::pair<QString, std::function<void(ConsoleHost&)>>;

// In the order they are tested; the first equal word wins.
const std::vector<Command>& Commands() {
    // Built once, on the first call, and kept until the program ends. The lambdas capture nothing
    // and get the host as an argument, so the table cannot hold on to a window that has gone.
    static const std::vector<Command> commands = {
        {QStringLiteral("PRIVATE"),
         [](ConsoleHost&) {
             // The message comes before the switch, so gintSystemMode still has its old value
             // while the box is open.
             Say(QStringLiteral("LORIVEXをプライベートモードへ移行します。"), title::Developer);
             gintSystemMode = 1;
         }},
        {QStringLiteral("PUBLIC"),
         [](ConsoleHost&) {
             Say(QStringLiteral("LORIVEXをパブリックモードへ移行します。"), title::Developer);
             gintSystemMode = 0;
         }},
        {QStringLiteral("MODE"),
         [](ConsoleHost&) {
             // Only 1 counts as private; any other value is reported as public.
             Say(gintSystemMode == 1
                     ? QStringLiteral("現在LORIVEXはプライベートモードで運用中です。")
                     : QStringLiteral("現在LORIVEXはパブリックモードで運用中です。"));
         }},
        {QStringLiteral("NEW"), [](ConsoleHost& h) { h.mnuFileNew_Click(); }},
        {QStringLiteral("OPEN"), [](ConsoleHost& h) { h.mnuFileOpen_Click(); }},
        {QStringLiteral("LIST"), [](ConsoleHost& h) { ListNode(h, node::Div); }},
        {QStringLiteral("LIST/M"), [](ConsoleHost& h) { ListNode(h, node::MainDiv); }},
        {QStringLiteral("LIST/R"), [](ConsoleHost& h) { ListNode(h, node::RefDocDiv); }},
        {QStringLiteral("LIST/F"), [](ConsoleHost& h) { ListNode(h, node::RefFileDiv); }},
        {QStringLiteral("ENTRY/M"), [](ConsoleHost& h) { h.mnuEntryMain_Click(); }},
        {QStringLiteral("ENTRY/R"), [](ConsoleHost& h) { h.mnuEntryRefDoc_Click(); }},
        // Announced by the command list beside the other two registrations.
        {QStringLiteral("ENTRY/F"), [](ConsoleHost& h) { h.mnuEntryRefFile_Click(); }},
        {QStringLiteral("CADD"), [](ConsoleHost& h) { h.mnuCategoryEntry_Click(); }},
        {QStringLiteral("CDEL"), [](ConsoleHost& h) { h.mnuCategoryDelete_Click(); }},
        {QStringLiteral("CHECK"), [](ConsoleHost& h) { h.mnuToolCheck_Click(); }},
        {QStringLiteral("INFO/L"), [](ConsoleHost& h) { h.mnuInfoLink_Click(); }},
        {QStringLiteral("INFO/E"), [](ConsoleHost& h) { h.mnuInfoEntry_Click(); }},
        {QStringLiteral("BACKUP"), [](ConsoleHost&) { CreateBackupCommand(); }},
        {QStringLiteral("UNDO"), [](ConsoleHost& h) { h.mnuDataUndo_Click(); }},
        {QStringLiteral("REDO"), [](ConsoleHost& h) { h.mnuDataRedo_Click(); }},
        {QStringLiteral("TRASH"), [](ConsoleHost& h) { h.mnuToolTrash_Click(); }},
        {QStringLiteral("END"), [](ConsoleHost& h) { h.mnuEnd_Click(); }},
        {QStringLiteral("VER"), [](ConsoleHost&) { Say(kVersionText, title::Disclosure); }},
        {QStringLiteral("CMDLIST"),
         [](ConsoleHost&) { Say(SystemCommandList(), title::Disclosure); }},
        {QStringLiteral("CURDIR"), [](ConsoleHost&) { Say(gstrCurDir, title::Intelligence); }},
        {QStringLiteral("LINKINFO"),
         [](ConsoleHost&) {
             // The globals are read when the command runs, not when the table is built, so the box
             // shows their current values.
             Say(QStringLiteral("LINK_ID : ") + gstrLinkID + kCrLf +
                     QStringLiteral("LINK_MODE : ") + BooleanText(gblnLinkMode) + kCrLf +
                     QStringLiteral("LINK_NAME : ") + gstrLinkName + kCrLf,
                 title::Intelligence);
         }},
        {QStringLiteral("CINFO"),
         [](ConsoleHost&) {
             // The three values need not belong together: after OK on "A-B" and a later Cancel in
             // the picker, the ID can still read A-B while the mode reads False.
             Say(QStringLiteral("CATEGORY_ID : ") + gstrCategoryID + kCrLf +
                     QStringLiteral("CATEGORY_MODE : ") + BooleanText(gblnCategoryMode) + kCrLf +
                     QStringLiteral("CATEGORY_NAME : ") + gstrCategoryName + kCrLf,
                 title::Intelligence);
         }},
        {QStringLiteral("CID"), [](ConsoleHost& h) { Say(SelectedNodeKey(h), title::Audit); }},
        {QStringLiteral("CID/COUNT"),
         [](ConsoleHost& h) { Say(QString::number(h.CategoryTree().Count()), title::Audit); }},
        {QStringLiteral("CINDEX"),
         [](ConsoleHost& h) {
             // SelectedNodeKey throws when nothing is selected, so IndexOf is not asked for an
             // empty key. CID/COUNT, in contrast, needs no selection and answers 0 for an empty
             // tree.
             Say(QString::number(h.CategoryTree().IndexOf(SelectedNodeKey(h))), title::Audit);
         }},
    };
    return commands;
}

}  // namespace

// Kept by hand, apart from the table in Commands(): a new public command needs an entry in both.
// Words such as PRIVATE, MODE, CADD and CID work without being listed here.
QString SystemCommandList() {
    // Each word is filled up with blanks to 11 characters so that the descriptions line up in a
    // fixed-width font: "NEW" takes eight blanks, "CMDLIST" four. The join puts CR LF between the
    // lines and none after the last.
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
        QStringLiteral("BACKUP     バックアップの作成"),
        QStringLiteral("CHECK      データベースの検査と修復"),
        QStringLiteral("UNDO       直前の操作を元に戻す"),
        QStringLiteral("REDO       元に戻した操作のやり直し"),
        QStringLiteral("TRASH      ごみ箱の表示"),
        QStringLiteral("END        LORIVEXの終了"),
        QStringLiteral("VER        システムバージョンの表示"),
        QStringLiteral("CMDLIST    コマンドリストの表示"),
    }
        .join(kCrLf);
}

void ExecuteSystemCommand(ConsoleHost& host, const QString& strCommand) {
    for (const auto& [word, action] : Commands()) {
        // The whole word must be equal, letter case included. "LIST/M" is therefore not caught by
        // the earlier "LIST", and "NEW" followed by a blank is unknown.
        if (word == strCommand) {
            action(host);
            return;
        }
    }
    Say(QStringLiteral("入力されたコマンドは無効です。"), title::Audit);
}

// The answer is upper-cased because the table holds upper-case words only: "list/m" becomes
// "LIST/M" and matches. Blanks around the word are not removed here.
void RunSystemConsole(ConsoleHost& host) {
    const QString prompt = QStringLiteral("システムコマンドを入力してください。") + kCrLf +
                           QStringLiteral(
                               "本画面は基本的にデバック用の画面です。"
                               "公開コマンドは CMDLIST で表示できます。");
    const QString caption = QStringLiteral("システムコマンド入力画面 ") + title::Developer;
    // Cancel gives the empty word, which is refused like any other unknown one.
    ExecuteSystemCommand(host, ui::InputBox(prompt, caption, QString()).toUpper());
}
