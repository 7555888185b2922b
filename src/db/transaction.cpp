#include "db/transaction.h"

#include <utility>

namespace {
BeforeWriteHook& Hook() {
    static BeforeWriteHook hook;
    return hook;
}
}  // namespace

void SetBeforeWriteHook(BeforeWriteHook hook) {
    Hook() = std::move(hook);
}

void RunBeforeWriteHook() {
    // A copy: the hook may replace itself.
    if (const BeforeWriteHook hook = Hook()) hook();
}
