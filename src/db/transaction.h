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

#include "app/globals.h"
#include "db/required.h"
#include "platform/db/transaction.h"

// The label names the command in the history ("データ削除 <name>"): what
// 元に戻す and やり直し say they would undo or redo.
inline platform::db::Transaction BeginTransaction(const QString& label = QString()) {
    return platform::db::Transaction(Required(gdbData), label);
}

// Names the command of a single write made outside a transaction, which is
// a command of its own, for as long as it lives.
inline platform::db::CommandLabel LabelCommand(const QString& label) {
    return platform::db::CommandLabel(Required(gdbData), label);
}
