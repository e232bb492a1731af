#include "engine/formula/ast.hpp"

namespace engine::formula {

std::optional<Rect> ref_rect(const RefSpec& ref, CellPos origin) {
  Rect r;
  switch (ref.kind) {
    case RefKind::Cell:
      r = Rect::cell(ref.row1.at(origin.row), ref.col1.at(origin.col));
      break;
    case RefKind::Area:
      r = Rect::of({ref.row1.at(origin.row), ref.col1.at(origin.col)},
                   {ref.row2.at(origin.row), ref.col2.at(origin.col)});
      break;
    case RefKind::Cols:
      r = Rect::of({1, ref.col1.at(origin.col)}, {kMaxRows, ref.col2.at(origin.col)});
      break;
    case RefKind::Rows:
      r = Rect::of({ref.row1.at(origin.row), 1}, {ref.row2.at(origin.row), kMaxCols});
      break;
  }
  if (!valid_pos(r.top, r.left) || !valid_pos(r.bottom, r.right)) return std::nullopt;
  return r;
}

}  // namespace engine::formula
