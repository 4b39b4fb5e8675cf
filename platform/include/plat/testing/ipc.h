// Test controls of the named events.
#pragma once

namespace plat::testing::ipc {

// Threads of any process now blocked in a wait on events of this process's namespace.
int registeredWaiters();

} // namespace plat::testing::ipc
