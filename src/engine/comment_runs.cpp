#include "engine/sheet_parts.hpp"

namespace engine {

const std::vector<CommentRun>* current_runs(const Comment& c) {
  if (c.runs.empty()) return nullptr;
  std::string spelled;
  for (const CommentRun& r : c.runs) spelled += r.text;
  return spelled == c.text ? &c.runs : nullptr;
}

}  // namespace engine
