#pragma once
// A native column chart over a sheet of this host, drawn by LibreOffice's own charts:
// its series read the sheet's cells, as the embedded engine's charts do.

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "host/host.hpp"

namespace lo_host {

// `cells` is the same sheet behind the host interface: its name is in the series'
// ranges, and the series' names are looked up in its values.
void draw_chart(const css::uno::Reference<css::uno::XComponentContext>& context,
                const css::uno::Reference<css::sheet::XSpreadsheet>& sheet, host::Sheet& cells,
                const host::ChartSpec& spec);

}  // namespace lo_host
