// Writes of the settings store that no read could return.
#include <game/app/UserSettings.h>

#include <engine/core/Log.h>

#include "tests/support/LogMessages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

using namespace QNL;

namespace {

struct LongWrite {
    size_t length;
    bool stored;
};

void PrintTo(const LongWrite& row, std::ostream* out) {
    *out << row.length << " bytes";
}

class SettingsLongWrite : public testing::TestWithParam<LongWrite> {};

} // namespace

// A mod's option table too long to read back must not replace the options stored before.
TEST_P(SettingsLongWrite, TextThatCannotBeReadBackIsRefusedAndTheStoredValueStays) {
    const LongWrite row = GetParam();
    const std::string before = "{ speed = 2 }";
    ASSERT_TRUE(UserSettings::setValue("ModOptions_big", before));
    openLogFile();

    const std::string text(row.length, 'x');
    UserSettings settings;
    EXPECT_EQ(settings.writeValue("ModOptions_big", text), row.stored);
    EXPECT_EQ(UserSettings::getValue("ModOptions_big", std::string("ABSENT")), row.stored ? text : before);
    EXPECT_EQ(testsupport::logContains("writeValue(ModOptions_big) refused: " + std::to_string(row.length) +
                                       " bytes do not fit the read limit of 16384, the stored value stays"),
              !row.stored);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SettingsLongWrite,
                         testing::Values(LongWrite{16383, true}, LongWrite{16384, false}, LongWrite{40000, false}));
