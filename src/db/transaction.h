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

inline platform::db::Transaction BeginTransaction() {
    return platform::db::Transaction(Required(gdbData));
}
