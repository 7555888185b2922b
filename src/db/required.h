#pragma once
// The shared database objects exist only once a knowledge base is open. Using
// one before that is the run-time failure "object not set" (91), as the
// program reports it, never a null dereference.

#include <memory>

#include "platform/failure.h"

template <class T>
T& Required(const std::shared_ptr<T>& object) {
    if (!object) throw platform::Failure(platform::errnum::ObjectNotSet);
    return *object;
}
