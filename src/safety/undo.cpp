/*
 * Replays the open database's history one command back or forward and words the menu captions to
 * match. Both directions share one routine that peeks at the next command, replays it, then
 * refreshes the windows or shows a message. No state is kept here, so each call asks the history
 * afresh.
 */
#include "safety/undo.h"

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/dbfileview.h"
#include "db/required.h"
#include "platform/db/history.h"
#include "platform/ui/dialogs.h"
#include "records/recordforms.h"

namespace ui = platform::ui;
using platform::db::History;

namespace {

const QString kUndo = QStringLiteral("元に戻す(&U)");
const QString kRedo = QStringLiteral("やり直し(&Y)");

// Null while no database is open, so callers must test it or already hold a command.
History* OpenHistory() {
    return gdbData ? gdbData->history() : nullptr;
}

// Works on a copy because replace() edits in place: a label "A&B" after "元に戻す(&U)" gives
// "元に戻す(&U): A&&B".
QString Caption(const QString& item, const std::optional<History::Command>& command) {
    if (!command) return item;
    // A menu caption takes "&" for its mnemonic.
    return item + QStringLiteral(": ") +
           QString(command->label).replace(u'&', QStringLiteral("&&"));
}

std::optional<History::Command> Next(bool undo) {
    History* history = OpenHistory();
    if (!history) return std::nullopt;
    return undo ? history->NextUndo() : history->NextRedo();
}

void Replay(bool undo) {
    WithHandler(undo ? QStringLiteral("UndoCommand") : QStringLiteral("RedoCommand"), [&] {
        // Read before the replay, since the conflict message needs this command's label. A command
        // also proves that history is not null, so the calls below need no check of their own.
        const auto command = Next(undo);
        History* history = OpenHistory();
        const auto outcome =
            command ? (undo ? history->Undo() : history->Redo()) : History::Outcome::Nothing;
        switch (outcome) {
            case History::Outcome::Nothing:
                ui::MsgBox(undo ? QStringLiteral("元に戻せる操作はありません。")
                                : QStringLiteral("やり直せる操作はありません。"),
                           ui::mb::OKOnly, title::Operation);
                return;
            // Only a replay returns this, so command holds a value here.
            case History::Outcome::Conflict:
                ui::MsgBox(QStringLiteral("「") + command->label +
                               (undo ? QStringLiteral("」を元に戻せません。")
                                     : QStringLiteral("」をやり直せません。")) +
                               QStringLiteral("\r\nその後に同じデータが変更されています。"),
                           ui::mb::OKOnly | ui::mb::Exclamation, title::Operation);
                return;
            case History::Outcome::Done:
                ShowChangedData();
                return;
        }
    });
}

}  // namespace

UndoState CurrentUndoState() {
    const auto undo = Next(true);
    const auto redo = Next(false);
    return {Caption(kUndo, undo), Caption(kRedo, redo), undo.has_value(), redo.has_value()};
}

void UndoCommand() {
    Replay(true);
}

void RedoCommand() {
    Replay(false);
}

void ShowChangedData() {
    CurrentDbFileView().ShowChangedData();
    RefreshRecordWindows();
}
