#pragma once
// Reaching the running host: the application registered for this process.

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

}  // namespace host
