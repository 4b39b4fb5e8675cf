// Test controls of the HLSL compiler: live blobs and reflections.
#pragma once

namespace plat::testing::shader {

// Live objects the compiler handed out: blobs and shader reflections.
int liveObjects();

} // namespace plat::testing::shader
