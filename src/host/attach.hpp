#pragma once
// Reaching the running host: the application registered for this process.

#include <string>

#include "host/host.hpp"

namespace host {

// The running host; HostError (an automation error) when none runs.
Application& attach();

// Called by the program that runs a host (and by tests) to make it reachable; returns
// the host that was reachable before.
Application* register_running(Application* app);

// Registers a host for the lifetime of the guard; the host before it (a host that runs
// a command on another) is reachable again afterwards.
class RunningHost {
 public:
  explicit RunningHost(Application& app) : previous_(register_running(&app)) {}
  ~RunningHost() { register_running(previous_); }
  RunningHost(const RunningHost&) = delete;
  RunningHost& operator=(const RunningHost&) = delete;

 private:
  Application* previous_;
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
