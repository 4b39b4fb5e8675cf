// Bloom strength files: top-level values with defaults, hand-over only on change, the stop
// on a file that does not parse, and the four shipped files.
#include "game/app/BloomConfig.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <engine/post/PostEffectBloom.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace QNL;

namespace {

class BloomConfig : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories("cfg");
        effect = std::make_unique<PostEffectBloom>();
        g_postEffectBloom = effect.get();
    }
    void TearDown() override { g_postEffectBloom = nullptr; }

    static void write(const std::string& name, const std::string& text) { std::ofstream("cfg/" + name) << text; }
    void expectParams(float low, float high, float small, float medium, float large) {
        EXPECT_FLOAT_EQ(effect->params.lowThreshold, low);
        EXPECT_FLOAT_EQ(effect->params.highThreshold, high);
        EXPECT_FLOAT_EQ(effect->params.weightSmall, small);
        EXPECT_FLOAT_EQ(effect->params.weightMedium, medium);
        EXPECT_FLOAT_EQ(effect->params.weightLarge, large);
    }

    std::unique_ptr<PostEffectBloom> effect;
};

TEST_F(BloomConfig, missingValuesTakeTheirDefaultsAndAChangeRebuildsOnce) {
    write("only.cfg", "<highThresold>2</highThresold><other>7</other>");
    loadBloomConfig(L"cfg/only.cfg");
    expectParams(0.5f, 2.0f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(effect->shaderBuilds, 1);
    loadBloomConfig(L"cfg/only.cfg");
    EXPECT_EQ(effect->shaderBuilds, 1);
}

TEST_F(BloomConfig, valuesAreReadAtTheTopLevelOnly) {
    write("nested.cfg", "<bloom><lowThresold>0.1</lowThresold><wieghtSmall>0.2</wieghtSmall></bloom>");
    loadBloomConfig(L"cfg/nested.cfg");
    expectParams(0.5f, 1.0f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(effect->shaderBuilds, 1);
}

TEST_F(BloomConfig, aFileEqualToTheEffectsParametersChangesNothing) {
    write("same.cfg", "<lowThresold>0</lowThresold><highThresold>1</highThresold><wieghtLarge>1</wieghtLarge>"
                      "<wieghtMedium>1</wieghtMedium><wieghtSmall><![CDATA[1]]></wieghtSmall>");
    loadBloomConfig(L"cfg/same.cfg");
    EXPECT_EQ(effect->shaderBuilds, 0);
    expectParams(0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    // One field differs: all five are handed over.
    write("one.cfg", "<lowThresold>0</lowThresold><highThresold>1</highThresold><wieghtLarge>1</wieghtLarge>"
                     "<wieghtMedium>1</wieghtMedium><wieghtSmall>0.25</wieghtSmall>");
    loadBloomConfig(L"cfg/one.cfg");
    EXPECT_EQ(effect->shaderBuilds, 1);
    expectParams(0.0f, 1.0f, 0.25f, 1.0f, 1.0f);
}

TEST_F(BloomConfig, textsReadTheirLeadingNumber) {
    const struct {
        const wchar_t* text;
        float value;
    } cases[] = {{L"", 9.0f},       {L" 0.75 ", 0.75f}, {L"1.5abc", 1.5f}, {L"\t-2e1", -20.0f},
                 {L"letters", 9.0f}, {L"3", 3.0f},       {L"  ", 9.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(textToFloat(c.text, 9.0f), c.value) << testing::PrintToString(std::wstring(c.text));
}

TEST_F(BloomConfig, aFileThatDoesNotParseStopsTheProgram) {
    write("broken.cfg", "<lowThresold>0.1</highThresold>");
    write("empty.cfg", "");
    for (const wchar_t* path : {L"cfg/broken.cfg", L"cfg/empty.cfg", L"cfg/missing.cfg"}) {
        EXPECT_EXIT(
            {
                QNL::openLogFile();
                loadBloomConfig(path);
            },
            testing::KilledBySignal(SIGABRT), "");
        const std::vector<std::string> messages = testsupport::logMessages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), "parsing config [bloom.cfg] FAILED!");
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "STOP"), 0);
    }
}

TEST_F(BloomConfig, theShippedStrengthsParseAndDiffer) {
    int builds = 0;
    for (const char* name : {"bloomOff.cfg", "bloomLow.cfg", "bloomMedium.cfg", "bloomStrong.cfg"}) {
        fs::copy_file(fs::path(BRK_SOURCE_DIR) / "data/cfg" / name, fs::path("cfg") / name,
                      fs::copy_options::overwrite_existing);
        loadBloomConfig(L"cfg/" + std::wstring(name, name + std::strlen(name)));
        EXPECT_EQ(effect->shaderBuilds, ++builds) << name;
        EXPECT_LT(effect->params.lowThreshold, effect->params.highThreshold) << name;
    }
}

} // namespace
