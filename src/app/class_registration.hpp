#pragma once
// Every class of the system in the host's class table, under "scorvane." + its name.

namespace app {

// Registers every class; calling it again changes nothing.
void register_classes();

}  // namespace app
