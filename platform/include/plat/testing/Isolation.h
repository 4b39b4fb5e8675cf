// The isolated environment of every test process: a fresh working folder and fresh
// layer settings, so parallel tests never meet.
#pragma once

#include <string>

namespace plat::testing {

// Makes a fresh temporary working folder, enters it and points the layer's settings
// (config, data, IPC folders and namespace, headless backends, no crash handler) there.
void enterIsolatedFolder();
// From then on each test starts in the emptied working folder with an IPC namespace of its
// own, and the environment it changed is put back when it ends.
void isolateEachTest();
// Leaves the folder and removes it (kept when BRK_KEEP_TEST_FOLDER is set).
void leaveIsolatedFolder();
// The fresh working folder of this process.
const std::string& workFolder();

// The folder that holds the test binaries (helper programs live beside them).
std::string executableFolder();

} // namespace plat::testing
