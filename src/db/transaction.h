#pragma once
// A user command that writes more than one row runs in one transaction on the
// open knowledge base, committed before anything tells the user it is done:
//
//     {
//         auto transaction = BeginTransaction();
//         ... rows ...
//         transaction.Commit();
//     }
//     MsgBox(success);

#include <functional>

#include "app/globals.h"
#include "db/required.h"
#include "platform/db/transaction.h"

// What runs before a command's outermost transaction begins, while nothing
// of the command is written yet (the safety net's automatic backup); empty
// for nothing. It may show boxes: no transaction is open then.
using BeforeWriteHook = std::function<void()>;
void SetBeforeWriteHook(BeforeWriteHook hook);
void RunBeforeWriteHook();

// The label names the command in the history ("データ削除 <name>"): what
// 元に戻す and やり直し say they would undo or redo.
inline platform::db::Transaction BeginTransaction(const QString& label = QString()) {
    if (platform::db::Transaction::OpenCount() == 0) RunBeforeWriteHook();
    return platform::db::Transaction(Required(gdbData), label);
}

// Names the command of a single write made outside a transaction, which is
// a command of its own, for as long as it lives.
inline platform::db::CommandLabel LabelCommand(const QString& label) {
    return platform::db::CommandLabel(Required(gdbData), label);
}
