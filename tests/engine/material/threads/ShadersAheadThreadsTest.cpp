// Shader compiles started ahead on the workers: a shader whose request was started takes the
// worker's result, the same as compiling in place, and compiles nothing itself; a request that
// differs in anything, or comes a second time, compiles in place; what nobody took is dropped
// with its owner. Runs under ThreadSanitizer.
#include "tests/engine/render/RenderTestSupport.h"

#include <engine/material/PixelShader.h>
#include <engine/material/ShadersAhead.h>
#include <engine/material/VertexShader.h>

#include <plat/testing/shader.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace QNL;

const std::string aheadRed = "float4 main() : SV_Target { return float4(1, 0, 0, 1); }\n";
const std::string aheadBlue = "#include \"ahead_blue.hlsl\"\nfloat4 blue() : SV_Target { return BLUE; }\n";
const std::string aheadBroken = "float4 main() : SV_Target { return missingColour; }\n";
const std::string aheadVertex = "float4 main(float4 p : POSITION) : SV_Position { return p; }\n";

struct Compiled {
    HRESULT result;
    std::vector<uint8_t> code;
    std::string messages;
    int compilesHere;
};

class ShadersAheadTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        rendertest::RenderTest::SetUp();
        testsupport::writeFile("shaders/ahead_blue.hlsl", "#define BLUE float4(0, 0, 1, 1)\n");
        // The device's thread is the one that makes Graphics.
        graphics();
    }

    // Made as the pixel factory makes a shader, with what it compiled on this thread.
    Compiled make(const std::string& source, const std::string& name, const char* entry,
                  const char* profile) {
        const int before = plat::testing::shader::compilesOnThisThread();
        RefPtr<PixelShader> shader(new PixelShader(source, name, entry, profile));
        shader->device = graphics().d3dDevice;
        shader->compile();
        Compiled made{shader->result, {}, {}, plat::testing::shader::compilesOnThisThread() - before};
        if (shader->code) {
            const auto* bytes = static_cast<const uint8_t*>(shader->code->GetBufferPointer());
            made.code.assign(bytes, bytes + shader->code->GetBufferSize());
        }
        if (shader->messages)
            made.messages.assign(static_cast<const char*>(shader->messages->GetBufferPointer()),
                                 shader->messages->GetBufferSize());
        return made;
    }
};

TEST_F(ShadersAheadTest, aShaderStartedAheadTakesTheWorkersResultWhichIsTheCompileInPlace) {
    struct Case {
        const std::string* source;
        const char* entry;
        bool compiles;
    };
    const Case cases[] = {
        {&aheadRed, "main", true}, {&aheadBlue, "blue", true}, {&aheadBroken, "main", false}};
    for (const Case& c : cases) {
        const Compiled inPlace = make(*c.source, "ahead.hlsl", c.entry, "ps_5_0");
        ASSERT_EQ(inPlace.compilesHere, 1);
        ASSERT_EQ(inPlace.result >= 0, c.compiles) << inPlace.messages;
        ShadersAhead ahead;
        ahead.start(*c.source, "ahead.hlsl", c.entry, "ps_5_0");
        EXPECT_EQ(ahead.pending(), 1u);
        const Compiled taken = make(*c.source, "ahead.hlsl", c.entry, "ps_5_0");
        EXPECT_EQ(taken.compilesHere, 0) << c.entry;
        EXPECT_EQ(ahead.pending(), 0u);
        EXPECT_EQ(taken.result, inPlace.result);
        EXPECT_EQ(taken.code, inPlace.code);
        EXPECT_EQ(taken.messages, inPlace.messages);
        // Taken once: the same request again compiles in place.
        EXPECT_EQ(make(*c.source, "ahead.hlsl", c.entry, "ps_5_0").compilesHere, 1);
    }
}

TEST_F(ShadersAheadTest, aRequestThatDiffersCompilesInPlaceAndWhatNobodyTookGoesWithItsOwner) {
    {
        ShadersAhead ahead;
        ahead.start(aheadRed, "ahead.hlsl", "main", "ps_5_0");
        // Text, name, entry and profile must all be the same.
        EXPECT_EQ(make(aheadRed + " ", "ahead.hlsl", "main", "ps_5_0").compilesHere, 1);
        EXPECT_EQ(make(aheadRed, "other.hlsl", "main", "ps_5_0").compilesHere, 1);
        EXPECT_EQ(make(aheadRed, "ahead.hlsl", "main", "ps_4_0").compilesHere, 1);
        EXPECT_EQ(make(aheadBlue, "ahead.hlsl", "blue", "ps_5_0").compilesHere, 1);
        EXPECT_EQ(ahead.pending(), 1u);
        // Another owner's compiles are not this one's.
        ShadersAhead other;
        other.start(aheadRed, "ahead.hlsl", "main", "ps_5_0");
        other.start(aheadVertex, "vertex.hlsl", "main", "vs_5_0");
        EXPECT_EQ(ahead.pending(), 1u);
        EXPECT_EQ(other.pending(), 2u);
    }
    // Both owners dropped theirs (the leak check sees any blob kept).
    EXPECT_EQ(make(aheadRed, "ahead.hlsl", "main", "ps_5_0").compilesHere, 1);
}

TEST_F(ShadersAheadTest, theFactoriesMakeTheShadersStartedAheadOnOtherThreadsAtOnce) {
    ShadersAhead ahead;
    const std::vector<std::string> colours = {"1, 0, 0", "0, 1, 0", "0, 0, 1", "1, 1, 0"};
    for (const std::string& colour : colours)
        ahead.start("float4 main() : SV_Target { return float4(" + colour + ", 1); }\n", "c" + colour, "main",
                    "ps_5_0");
    ahead.start(aheadVertex, "vertex.hlsl", "main", "vs_5_0");
    std::vector<RefPtr<PixelShader>> pixels(colours.size());
    RefPtr<VertexShader> vertex;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < colours.size(); ++i)
        threads.emplace_back([&, i] {
            pixels[i] = graphics().CreatePixelShader("float4 main() : SV_Target { return float4(" +
                                                         colours[i] + ", 1); }\n",
                                                     "c" + colours[i], "main", "ps_5_0");
        });
    threads.emplace_back(
        [&] { vertex = graphics().CreateVertexShader(aheadVertex, "vertex.hlsl", "main", "vs_5_0"); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(ahead.pending(), 0u);
    for (size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_TRUE(pixels[i] && pixels[i]->get()) << i;
        EXPECT_GE(pixels[i]->result, 0);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(pixels[i].get(), pixels[j].get()) << i << " " << j;
    }
    EXPECT_TRUE(vertex && vertex->get());
    EXPECT_EQ(graphics().pixelShaders.count(), colours.size());
}

} // namespace
