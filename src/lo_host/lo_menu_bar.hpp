#pragma once
// The menus the start-up adds to the host's menu bar, shown in a document window's own
// menu bar: only the assistant workbook's windows carry them, and nothing of them is
// written to the user's LibreOffice configuration.

#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "host/host.hpp"

namespace lo_host {

// The prefix of every command the menus dispatch.
inline constexpr const char* kMenuProtocol = "vnd.scorvane:";

// Puts `bar`'s controls into `frame`'s menu bar in place of what an earlier call put
// there (with none, takes them away). A window without a menu bar is left alone.
void show_menu_bar(const css::uno::Reference<css::uno::XComponentContext>& ctx,
                   const css::uno::Reference<css::frame::XFrame>& frame, host::CommandBar& bar);

}  // namespace lo_host
