#pragma once
// Every class of the system in the host's class table, under "scorvane." + its name.

#include <string>
#include <vector>

namespace app {

// Registers every class; calling it again changes nothing.
void register_classes();

// True for a class whose commands are not built yet: its methods say so and change
// nothing.
bool is_pending_class(const std::string& class_name);

// The message a pending command shows.
std::string pending_message(const std::string& class_name, const std::string& method);

}  // namespace app
