#pragma once
// Where a cell goes under a structural edit (engine internal).

#include <optional>

#include "engine/formula/formula.hpp"

namespace engine {

// The new position of `pos` on the edited sheet; nullopt when the edit deletes it.
std::optional<CellPos> map_position(const formula::Edit& e, CellPos pos);
bool is_row_edit(const formula::Edit& e);
// A range under the edit of its sheet, as merged areas move; nullopt when deleted.
std::optional<Rect> shift_rect(const formula::Edit& e, Rect m);

}  // namespace engine
