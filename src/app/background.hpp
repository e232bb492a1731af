#pragma once
// The workbook's own macros "显示背景" and "删除背景": a background picture on the
// settings sheet.

#include <string>

#include "host/host.hpp"

namespace app {

// An 8×8 pale blue PNG, made here so the workbook needs no picture file.
const std::string& background_png();

void display_background(host::Application& app);
void remove_background(host::Application& app);

}  // namespace app
