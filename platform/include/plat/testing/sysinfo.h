// Test controls of the system facts.
#pragma once

namespace plat::testing::win {

// What the kernel32 pseudo module says about WOW64.
enum class Wow64Answer {
    Native,   // IsWow64Process exported, answers FALSE (the default)
    Wow64,    // IsWow64Process exported, answers TRUE
    NoExport, // GetProcAddress finds no IsWow64Process
};
void setWow64Answer(Wow64Answer answer);

} // namespace plat::testing::win
