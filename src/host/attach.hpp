#pragma once
// Reaching the running host: the application registered for this process.

#include <string>

#include "host/host.hpp"

namespace host {

// The running host; HostError (an automation error) when none runs.
Application& attach();

// Called by the program that runs a host (and by tests) to make it reachable.
void register_running(Application* app);

// Registers a host for the lifetime of the guard.
class RunningHost {
 public:
  explicit RunningHost(Application& app) { register_running(&app); }
  ~RunningHost() { register_running(nullptr); }
  RunningHost(const RunningHost&) = delete;
  RunningHost& operator=(const RunningHost&) = delete;
};

// One menu item's run. A note that several steps of one item would each give (the
// one-button analysis collects the students once per report) is given once in it.
class ItemRun {
 public:
  ItemRun();
  ~ItemRun();
  ItemRun(const ItemRun&) = delete;
  ItemRun& operator=(const ItemRun&) = delete;
};

// True the first time `note` is asked about inside the current item's run, and always
// outside one.
bool first_in_item(const std::string& note);

}  // namespace host
