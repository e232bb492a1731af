#pragma once
// A fingerprint of what a workbook would store in its file: sheets, cells, formats,
// layout, protection, page set-up. Selection, the active sheet and formula results
// are left out, so a command that only adds and removes working sheets leaves the
// fingerprint as it was. Fingerprints compare within one process (texts count by
// their interned ids).

#include <cstdint>

#include "engine/workbook.hpp"

namespace engine {

std::uint64_t content_fingerprint(const Workbook& wb);

}  // namespace engine
