// Test controls of the HLSL compiler: live blobs and reflections, compiles per thread.
#pragma once

namespace plat::testing::shader {

// Live objects the compiler handed out: blobs and shader reflections.
int liveObjects();
// D3DCompile calls made on the calling thread so far.
int compilesOnThisThread();

} // namespace plat::testing::shader
