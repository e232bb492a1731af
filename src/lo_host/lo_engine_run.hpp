#pragma once
// The reports inside LibreOffice run on the embedded engine, over a copy of the user's
// document written once to a private temporary file: LibreOffice's own cost of creating,
// filling and storing one report document is more than the engine's whole report run.
// The user's document, its file and its modified state stay as they were; the boxes
// are LibreOffice's; the report files are the engine's.

#include <string>

namespace lo_host {

class LoApplication;

// Runs `item` (a macro that leaves the assistant workbook as it found it) that way. The
// window goes on showing the sheet it showed, and shows the sheet the command leaves
// active once the command lets the screen update, unless LibreOffice has no such sheet
// or it is hidden. A failure is a HostError, as the item's own run throws it.
void run_on_engine(LoApplication& app, const std::string& item);

}  // namespace lo_host
