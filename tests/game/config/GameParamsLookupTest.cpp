// Game parameters by name: a literal and a string of the same name find the same value, for
// every name of every kind, and a name of no kind stops.
#include "game/config/GameParams.h"

#include "tests/support/StopChecks.h"

#include <gtest/gtest.h>

#include <string>

using namespace QNL;

namespace {

TEST(GameParamsLookup, everyNameFindsItsOwnValueAsLiteralAndAsString) {
    GameParams params;
    // Each value tells its list and its place in it.
    for (size_t i = 0; i < params.intValues.size(); ++i)
        params.intValues[i] = -static_cast<int32_t>(i) - 1;
    for (size_t i = 0; i < params.uintValues.size(); ++i)
        params.uintValues[i] = static_cast<uint32_t>(1000 + i);
    for (size_t i = 0; i < params.floatValues.size(); ++i)
        params.floatValues[i] = 0.5f + static_cast<float>(i);
    for (size_t i = 0; i < params.stringValues.size(); ++i)
        params.stringValues[i] = "s" + std::to_string(i);
    for (size_t i = 0; i < params.resourceLists.size(); ++i)
        params.resourceLists[i] = {{"wood", static_cast<int32_t>(i)}};

    for (size_t i = 0; i < GameParams::intNames.size(); ++i) {
        const std::string& name = GameParams::intNames[i];
        EXPECT_EQ(params.getInt(name.c_str()), params.intValues[i]) << name;
        EXPECT_EQ(params.getInt(name), params.intValues[i]) << name;
    }
    for (size_t i = 0; i < GameParams::uintNames.size(); ++i) {
        const std::string& name = GameParams::uintNames[i];
        EXPECT_EQ(params.getUint(name.c_str()), params.uintValues[i]) << name;
        EXPECT_EQ(params.getUint(name), params.uintValues[i]) << name;
    }
    for (size_t i = 0; i < GameParams::floatNames.size(); ++i) {
        const std::string& name = GameParams::floatNames[i];
        EXPECT_EQ(params.getFloat(name.c_str()), params.floatValues[i]) << name;
        EXPECT_EQ(params.getFloat(name), params.floatValues[i]) << name;
    }
    for (size_t i = 0; i < GameParams::stringNames.size(); ++i) {
        const std::string& name = GameParams::stringNames[i];
        EXPECT_EQ(&params.getString(name.c_str()), &params.stringValues[i]) << name;
        EXPECT_EQ(&params.getString(name), &params.stringValues[i]) << name;
    }
    for (size_t i = 0; i < GameParams::resourceListNames.size(); ++i) {
        const std::string& name = GameParams::resourceListNames[i];
        EXPECT_EQ(&params.getResourceList(name.c_str()), &params.resourceLists[i]) << name;
        EXPECT_EQ(&params.getResourceList(name), &params.resourceLists[i]) << name;
    }
    // Literals as the game's code passes them, one of each kind.
    EXPECT_EQ(params.getInt("climatColdOffset"), params.intValues[6]);
    EXPECT_EQ(params.getUint("plantGrowTime"), params.uintValues[49]);
    EXPECT_EQ(params.getFloat("pathDefaultLenMax"), params.floatValues[23]);
}

TEST(GameParamsLookup, aNameOfAnotherKindOrOfNoneStops) {
    GameParams params;
    // A float's name is no unsigned parameter.
    EXPECT_STOPS_LOGGING(params.getUint("cameraSpeed"), "game parameter not found [cameraSpeed]");
    EXPECT_STOPS_LOGGING(params.getFloat(std::string("noSuchParameter")),
                         "game parameter not found [noSuchParameter]");
}

} // namespace
