/*
 * Keeps one unowned pointer to the current view: a later registration replaces it, and a view must
 * unregister before it is destroyed.
 */
#include "db/dbfileview.h"

#include "platform/failure.h"

namespace {

DbFileView* gView = nullptr;

}  // namespace

void RegisterDbFileView(DbFileView* view) {
    gView = view;
}

void UnregisterDbFileView(DbFileView* view) {
    if (gView == view) gView = nullptr;
}

DbFileView& CurrentDbFileView() {
    if (!gView) throw platform::Failure(platform::errnum::ObjectNotSet);
    return *gView;
}

DbFileView* RegisteredDbFileView() {
    return gView;
}
