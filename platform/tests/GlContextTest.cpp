// The headless OpenGL 4.5 context: creation, D3D clip conventions, exact read-back of a
// cleared texture, re-creation, and clean failures at each EGL step.
#include <plat/testing/faults.h>

#include "platform/gfx/GlContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using plat::gfx::GlContext;
using plat::gfx::GlStatus;

namespace {

// Clears a w x h RGBA8 texture through a framebuffer and reads every pixel back.
std::vector<uint32_t> clearAndReadRgba8(int w, int h, const float colour[4]) {
    GLuint texture = 0, framebuffer = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, w, h);
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
    EXPECT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, colour);
    // One guard word past the end: the read must stop at w * h pixels.
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h + 1, 0xDEADBEEFu);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>((pixels.size() - 1) * 4),
                      pixels.data());
    EXPECT_EQ(pixels.back(), 0xDEADBEEFu);
    pixels.pop_back();
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return pixels;
}

uint32_t packRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

size_t countOther(const std::vector<uint32_t>& pixels, uint32_t expected) {
    size_t n = 0;
    for (uint32_t p : pixels)
        n += p != expected;
    return n;
}

class GlContextTest : public ::testing::Test {
protected:
    void TearDown() override { plat::testing::clearFaults(); }
};

TEST_F(GlContextTest, HeadlessContextIsCoreWithD3dClipConventions) {
    GlContext gl;
    ASSERT_EQ(gl.createHeadless(), GlStatus::Ok) << gl.message();
    EXPECT_TRUE(gl.valid());
    EXPECT_TRUE(gl.isCurrent());
    EXPECT_TRUE(gl.message().empty());
    std::printf("GL_VERSION: %s\nGL_RENDERER: %s\n", gl.version().c_str(), gl.renderer().c_str());
    EXPECT_EQ(gl.version().rfind("4.", 0), 0u) << gl.version();
    EXPECT_NE(gl.version().find("Core Profile"), std::string::npos) << gl.version();
    EXPECT_FALSE(gl.renderer().empty());
    EXPECT_FALSE(gl.vendor().empty());
    EXPECT_EQ(gl.glslVersion().rfind("4.", 0), 0u) << gl.glslVersion();

    GLint major = 0, minor = 0, origin = 0, depth = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    EXPECT_GE(major * 10 + minor, 45);
    glGetIntegerv(GL_CLIP_ORIGIN, &origin);
    glGetIntegerv(GL_CLIP_DEPTH_MODE, &depth);
    EXPECT_EQ(origin, GL_UPPER_LEFT);
    EXPECT_EQ(depth, GL_ZERO_TO_ONE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Current on the creating thread only.
    bool currentElsewhere = true;
    std::thread([&] { currentElsewhere = gl.isCurrent() || eglGetCurrentContext() != EGL_NO_CONTEXT; }).join();
    EXPECT_FALSE(currentElsewhere);
    EXPECT_TRUE(gl.isCurrent());

    // The tests' shader cache is the one the build folder's tests share, else in the test folder.
    const char* cache = std::getenv("MESA_SHADER_CACHE_DIR");
    const char* shared = std::getenv("BRK_SHADER_CACHE");
    const char* folder = std::getenv("BRK_TEST_FOLDER");
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(folder, nullptr);
    if (shared && *shared)
        EXPECT_STREQ(cache, shared);
    else
        EXPECT_EQ(std::string(cache).rfind(folder, 0), 0u) << cache;

    gl.destroy();
    EXPECT_FALSE(gl.valid());
    EXPECT_FALSE(gl.isCurrent());
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST_F(GlContextTest, ClearedTextureReadsBackExactly) {
    GlContext gl;
    ASSERT_EQ(gl.createHeadless(), GlStatus::Ok) << gl.message();
    // Channels chosen so a swap of any two, or a wrong rounding (0.5 -> 128), shows.
    const float colour[4] = {1.0f, 0.5f, 0.25f, 0.0f};
    std::vector<uint32_t> pixels = clearAndReadRgba8(64, 64, colour);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    uint32_t expected = packRgba(255, 128, 64, 0);
    EXPECT_EQ(countOther(pixels, expected), 0u) << std::hex << "first pixel 0x" << pixels[0];
}

TEST_F(GlContextTest, SecondContextAfterTheFirstIsDestroyed) {
    const float red[4] = {1, 0, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    {
        GlContext first;
        ASSERT_EQ(first.createHeadless(), GlStatus::Ok) << first.message();
        EXPECT_EQ(countOther(clearAndReadRgba8(64, 64, red), packRgba(255, 0, 0, 255)), 0u);
    }
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    GlContext second;
    ASSERT_EQ(second.createHeadless(), GlStatus::Ok) << second.message();
    EXPECT_TRUE(second.isCurrent());
    GLint origin = 0;
    glGetIntegerv(GL_CLIP_ORIGIN, &origin);
    EXPECT_EQ(origin, GL_UPPER_LEFT);
    EXPECT_EQ(countOther(clearAndReadRgba8(64, 64, blue), packRgba(0, 0, 255, 255)), 0u);

    // Creating again on the same object replaces its context.
    ASSERT_EQ(second.createHeadless(), GlStatus::Ok) << second.message();
    EXPECT_EQ(countOther(clearAndReadRgba8(8, 8, red), packRgba(255, 0, 0, 255)), 0u);
}

TEST_F(GlContextTest, TwoLiveContextsShareTheDisplay) {
    GlContext a;
    GlContext b;
    ASSERT_EQ(a.createHeadless(), GlStatus::Ok) << a.message();
    ASSERT_EQ(b.createHeadless(), GlStatus::Ok) << b.message();
    EXPECT_TRUE(b.isCurrent());
    EXPECT_FALSE(a.isCurrent());
    // Ending one context must not end the display under the other.
    b.destroy();
    ASSERT_TRUE(a.makeCurrent());
    EXPECT_TRUE(a.isCurrent());
    const float green[4] = {0, 1, 0, 1};
    EXPECT_EQ(countOther(clearAndReadRgba8(16, 16, green), packRgba(0, 255, 0, 255)), 0u);
}

struct FaultCase {
    const char* point;
    int64_t code;
    GlStatus status;
    const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.point; }

class GlContextFault : public ::testing::TestWithParam<FaultCase> {
protected:
    void TearDown() override { plat::testing::clearFaults(); }
};

TEST_P(GlContextFault, FailsCleanlyAndNextCreationWorks) {
    const FaultCase& c = GetParam();
    plat::testing::failNext(c.point, c.code);
    GlContext gl;
    EXPECT_EQ(gl.createHeadless(), c.status) << gl.message();
    EXPECT_NE(gl.message().find(c.message), std::string::npos) << gl.message();
    EXPECT_FALSE(gl.valid());
    EXPECT_FALSE(gl.isCurrent());
    EXPECT_TRUE(gl.version().empty());
    EXPECT_FALSE(gl.makeCurrent());
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);

    // Nothing is left half made: the same object then works.
    ASSERT_EQ(gl.createHeadless(), GlStatus::Ok) << gl.message();
    EXPECT_TRUE(gl.message().empty());
    const float white[4] = {1, 1, 1, 1};
    EXPECT_EQ(countOther(clearAndReadRgba8(8, 8, white), 0xFFFFFFFFu), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EglSteps, GlContextFault,
    ::testing::Values(
        FaultCase{"eglGetPlatformDisplay", EGL_BAD_PARAMETER, GlStatus::NoPlatform,
                  "eglGetPlatformDisplay (surfaceless) failed: EGL_BAD_PARAMETER (0x300C)"},
        FaultCase{"eglInitialize", EGL_NOT_INITIALIZED, GlStatus::InitializeFailed,
                  "eglInitialize failed: EGL_NOT_INITIALIZED (0x3001)"},
        FaultCase{"eglCreateContext", EGL_BAD_MATCH, GlStatus::NoContext,
                  "eglCreateContext (OpenGL 4.5 core) failed: EGL_BAD_MATCH (0x3009)"},
        FaultCase{"eglMakeCurrent", EGL_BAD_ALLOC, GlStatus::MakeCurrentFailed,
                  "eglMakeCurrent failed: EGL_BAD_ALLOC (0x3003)"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.point); });

// Real drivers that cannot serve us, in a fresh process each: Mesa reads its settings once.
[[noreturn]] void createAndExit(const char* variable, const char* value) {
    setenv(variable, value, 1);
    GlContext gl;
    GlStatus status = gl.createHeadless();
    std::fprintf(stderr, "%s: %s\n", plat::gfx::glStatusName(status), gl.message().c_str());
    std::_Exit(static_cast<int>(status));
}

TEST(GlContextDriver, ADriverBelow45GivesNoContext) {
    EXPECT_EXIT(createAndExit("MESA_GL_VERSION_OVERRIDE", "4.3"),
                ::testing::ExitedWithCode(static_cast<int>(GlStatus::NoContext)),
                "NoContext: eglCreateContext \\(OpenGL 4.5 core\\) failed: EGL_BAD_MATCH");
}

TEST(GlContextDriver, AMissingDriverGivesInitializeFailed) {
    EXPECT_EXIT(createAndExit("LIBGL_DRIVERS_PATH", "/nonexistent-dri"),
                ::testing::ExitedWithCode(static_cast<int>(GlStatus::InitializeFailed)),
                "InitializeFailed: eglInitialize failed: EGL_NOT_INITIALIZED");
}

} // namespace
