// Colour gradients and parameter curves: sampling, the XML keys and points, the gradient
// files and their failures, and the curve's baked table.
#include <engine/core/Log.h>
#include <engine/scene/Gradient.h>
#include <engine/scene/ParamCurve.h>

#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using QNL::Gradient;
using QNL::GradientKey;
using QNL::ParamCurve;

Gradient threeKeys() {
    Gradient gradient;
    gradient.keys = {GradientKey{1, 0, 0, 1, 0.0f}, GradientKey{0, 1, 0, 0.5f, 0.5f},
                     GradientKey{0, 0, 1, 0, 1.0f}};
    return gradient;
}

TEST(Gradient, coloursAreTheEndKeysOutsideAndLinearBetweenKeys) {
    const Gradient gradient = threeKeys();
    const struct {
        float t;
        D3DXVECTOR4 colour;
    } cases[] = {
        {-1.0f, {1, 0, 0, 1}},
        {0.0f, {1, 0, 0, 1}},
        {0.25f, {0.5f, 0.5f, 0, 0.75f}},
        {0.5f, {0, 1, 0, 0.5f}},
        {0.75f, {0, 0.5f, 0.5f, 0.25f}},
        {1.0f, {0, 0, 1, 0}},
        {7.0f, {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        const D3DXVECTOR4 colour = gradient.getColor(c.t);
        EXPECT_FLOAT_EQ(colour.x, c.colour.x) << c.t;
        EXPECT_FLOAT_EQ(colour.y, c.colour.y) << c.t;
        EXPECT_FLOAT_EQ(colour.z, c.colour.z) << c.t;
        EXPECT_FLOAT_EQ(colour.w, c.colour.w) << c.t;
    }
    EXPECT_EQ(Gradient().getColor(0.5f), D3DXVECTOR4(0, 0, 0, 0)) << "no keys: transparent black";
}

TEST(Gradient, keysLoadSortedAndFewerThanTwoGiveTheDefault) {
    pugi::xml_document document;
    document.load_string("<a><color pos='1' r='0.5' g='0.25'/><color pos='0.2' r='1' g='1' b='1' a='1'/></a>"
                         "<b><color pos='0.3' r='0' g='0' b='0' a='0'/></b>");
    Gradient gradient;
    gradient.load(document.child("a"));
    ASSERT_EQ(gradient.keys.size(), 2u);
    EXPECT_FLOAT_EQ(gradient.keys[0].pos, 0.2f);
    EXPECT_FLOAT_EQ(gradient.keys[1].g, 0.25f);
    EXPECT_FLOAT_EQ(gradient.keys[1].a, 0.0f) << "a missing attribute reads 0";
    gradient.load(document.child("b"));
    ASSERT_EQ(gradient.keys.size(), 2u);
    EXPECT_EQ(gradient.getColor(0.3f), D3DXVECTOR4(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(gradient.keys[1].pos, 1.0f);

    // Saved and read back, every key comes again.
    pugi::xml_document saved;
    threeKeys().save(saved.append_child("g"));
    EXPECT_STREQ(saved.child("g").first_child().attribute("pos").next_attribute().name(), "r");
    Gradient again;
    again.load(saved.child("g"));
    ASSERT_EQ(again.keys.size(), 3u);
    EXPECT_FLOAT_EQ(again.keys[1].a, 0.5f);
    EXPECT_FLOAT_EQ(again.keys[2].b, 1.0f);
}

class GradientFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QNL::openLogFile()); }
    void TearDown() override { std::filesystem::remove_all("gradtest"); }
};

TEST_F(GradientFile, aFileThatFailsLogsAndLeavesNoKeys) {
    testsupport::writeFile("gradtest/good.xml",
                           "<gradient><color pos='0' r='1'/><color pos='1' g='1'/></gradient>");
    testsupport::writeFile("gradtest/nogradient.xml", "<colors/>");
    testsupport::writeFile("gradtest/broken.xml", "<gradient><color");
    Gradient gradient;
    gradient.loadFromFile(L"gradtest/good.xml");
    EXPECT_EQ(gradient.keys.size(), 2u);
    const struct {
        const wchar_t* file;
        const char* line;
    } failures[] = {
        {L"gradtest/missing.xml", "gradient load from file [gradtest/missing.xml, length=0] FAILED!"},
        {L"gradtest/broken.xml", "gradient load from file [gradtest/broken.xml, length=16] FAILED!"},
        {L"gradtest/nogradient.xml", "gradient not found in file [gradtest/nogradient.xml]. Load FAILED!"},
    };
    for (const auto& failure : failures) {
        gradient.keys = threeKeys().keys;
        gradient.loadFromFile(failure.file);
        EXPECT_TRUE(gradient.keys.empty()) << failure.line;
        EXPECT_TRUE(testsupport::logHas(failure.line)) << failure.line;
    }
}

TEST(ParamCurve, aNewCurveIsTheLineFromZeroToOne) {
    const ParamCurve curve;
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 0.999f})
        EXPECT_NEAR(curve.value(t), t, 0.0002f) << t;
    EXPECT_FLOAT_EQ(curve.table[256].x, 1.0f);
    EXPECT_FLOAT_EQ(curve.table[256].y, 1.0f);
    // Ages outside [0, 1) read the ends of the table, never past them.
    EXPECT_NEAR(curve.value(-3.0f), 0.0f, 0.0002f);
    EXPECT_NEAR(curve.value(1.0f), 1.0f, 0.005f);
    EXPECT_NEAR(curve.value(40.0f), 1.0f, 0.005f);
}

TEST(ParamCurve, entriesNoSegmentCoversKeepTheirValues) {
    ParamCurve curve;
    const ParamCurve::Sample before = curve.table[10];
    curve.points = {QNL::CurvePoint{0.5f, 2.0f, 0.5f, 2.0f, 0.5f, 2.0f, 0},
                    QNL::CurvePoint{0.75f, 2.0f, 0.75f, 2.0f, 0.75f, 2.0f, 0}};
    curve.bake();
    EXPECT_FLOAT_EQ(curve.table[10].y, before.y) << "below the first point";
    EXPECT_NEAR(curve.table[150].y, 2.0f, 1e-5f);
    EXPECT_NEAR(curve.table[200].y, 200.0f / 256.0f, 0.0002f) << "above the last point";
    EXPECT_FLOAT_EQ(curve.table[256].x, 0.75f);

    curve.points = {QNL::CurvePoint{0.3f, 7.0f, 0, 0, 0, 0, 0}};
    const ParamCurve::Sample middle = curve.table[128];
    curve.bake();
    EXPECT_FLOAT_EQ(curve.table[128].y, middle.y) << "a single point is no segment";
    EXPECT_FLOAT_EQ(curve.table[256].y, 7.0f);
}

TEST(ParamCurve, aSteepSegmentStillBakesInBoundedSteps) {
    // x runs from -1e5 to 1e5 over the segment: near its middle no float t puts Bx within
    // the tolerance of the wanted x, so the search must stop by its step count.
    ParamCurve curve;
    curve.points = {QNL::CurvePoint{-1e5f, 0.0f, -1e5f, 0.0f, -1e5f, 0.0f, 0},
                    QNL::CurvePoint{1e5f, 1.0f, 1e5f, 1.0f, 1e5f, 1.0f, 0}};
    curve.bake();
    for (int i : {1, 128, 255}) {
        EXPECT_TRUE(std::isfinite(curve.table[i].y)) << i;
        EXPECT_NEAR(curve.table[i].y, 0.5f, 0.01f) << i;
    }
}

TEST(ParamCurve, savedAndLoadedTheShapeStaysAndTheSymmetricTypesSwap) {
    ParamCurve curve;
    curve.points = {QNL::CurvePoint{0, 0.2f, 0, 0, 0.3f, 0.9f, 0},
                    QNL::CurvePoint{0.5f, 0.6f, 0.4f, 0.6f, 0.6f, 0.6f, 1},
                    QNL::CurvePoint{1, 1e-5f, 0.8f, 0, 1, 0, 2}};
    curve.bake();
    pugi::xml_document document;
    curve.save(document.append_child("size"));
    const pugi::xml_node second = document.child("size").child("point1");
    EXPECT_STREQ(second.attribute("type").value(), "symmetric");
    EXPECT_STREQ(document.child("size").child("point2").attribute("y").value(), "1e-05");
    EXPECT_STREQ(document.child("size").child("point2").attribute("type").value(), "no symmetric");
    ParamCurve loaded;
    loaded.load(document.child("size"));
    ASSERT_EQ(loaded.points.size(), 3u);
    EXPECT_EQ(loaded.points[0].type, 0);
    EXPECT_EQ(loaded.points[1].type, 2);
    EXPECT_EQ(loaded.points[2].type, 1);
    for (int i = 0; i < ParamCurve::tableSize; ++i)
        EXPECT_NEAR(loaded.table[i].y, curve.table[i].y, 1e-5f) << i;
}

} // namespace
