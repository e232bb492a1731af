// libFuzzer target: any bytes given to the xlsx reader end in a workbook or an
// engine::Error, never a crash, hang or runaway allocation.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::Application app;
  fileio::ReadLimits limits;
  limits.max_part_bytes = 32u << 20;
  limits.max_total_bytes = 64u << 20;
  try {
    auto wb = fileio::read_xlsx_data(app, std::string(reinterpret_cast<const char*>(data), size),
                                     "fuzz.xlsx", limits);
    // Computing every formula exercises what the reader built.
    for (engine::Sheet* s : wb->sheets()) {
      s->for_each_cell([&](std::int32_t row, std::int32_t col) { (void)s->value(row, col); });
    }
  } catch (const engine::Error&) {
  }
  return 0;
}
