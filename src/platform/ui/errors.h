#pragma once
// Failure numbers of the controls that the general table does not hold.

namespace platform::ui {

// A position outside a list, tree or panel collection ("index out of bounds").
inline constexpr long IndexOutOfBounds = 35600;

}  // namespace platform::ui
