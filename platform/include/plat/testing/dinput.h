// Test controls of DirectInput: the leak check's count of live objects.
#pragma once

namespace plat::testing::input {

// DirectInput objects and devices not yet released.
int liveObjects();

} // namespace plat::testing::input
