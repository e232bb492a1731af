#pragma once
// A native column chart over a sheet of this host, drawn by LibreOffice's own charts:
// its series read the sheet's cells, as the embedded engine's charts do.

#include "host/host.hpp"

namespace lo_host {

class LoSheet;

void draw_chart(LoSheet& sheet, const host::ChartSpec& spec);

}  // namespace lo_host
