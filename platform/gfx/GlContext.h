// The OpenGL 4.5 core context the executing back end runs on. Headless: an EGL display on
// Mesa's surfaceless platform and a context without config or surface, so neither an X
// server nor a GPU is needed (Mesa falls back to llvmpipe).
//
// GL functions come through libepoxy, which loads libEGL and libGL at run time.
// A missing library, platform or GL version gives a status and a message, never an abort.
//
// Fault points of createHeadless, named as the EGL calls: "eglGetPlatformDisplay", "eglInitialize",
// "eglCreateContext", "eglMakeCurrent". The armed code stands for the EGL error
// (EGL_BAD_MATCH 0x3009, ...).
#pragma once

#include <string>

namespace plat::gfx {

enum class GlStatus {
    Ok,
    NoLibrary,        // libEGL cannot be loaded
    NoPlatform,       // no surfaceless platform, or no display on it
    InitializeFailed, // eglInitialize
    MissingExtension, // a required EGL extension is missing
    NoContext,        // no OpenGL 4.5 core context (eglBindAPI or eglCreateContext)
    MakeCurrentFailed,
    VersionTooLow,    // the context reports less than 4.5 core
};

const char* glStatusName(GlStatus status);

class GlContext {
public:
    GlContext() = default;
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes the headless display and a 4.5 core context, and makes it current on the
    // calling thread, with D3D's clip conventions (upper-left origin, depth 0 to 1).
    // On failure everything made so far is released and message() says what failed.
    GlStatus createHeadless();
    // Unbinds (when current on this thread) and releases the context; the display ends
    // with the last context of the process. Call it on the thread that uses the context.
    void destroy();

    bool valid() const { return context_ != nullptr; }
    // Binds the context to the calling thread.
    bool makeCurrent();
    bool isCurrent() const;

    // The failure of the last createHeadless, empty after success.
    const std::string& message() const { return message_; }
    // GL_RENDERER, GL_VERSION, GL_VENDOR and GL_SHADING_LANGUAGE_VERSION of the context.
    const std::string& renderer() const { return renderer_; }
    const std::string& version() const { return version_; }
    const std::string& vendor() const { return vendor_; }
    const std::string& glslVersion() const { return glslVersion_; }

private:
    GlStatus fail(GlStatus status, std::string message);

    void* display_ = nullptr; // EGLDisplay
    void* context_ = nullptr; // EGLContext
    bool holdsDisplay_ = false;
    std::string message_;
    std::string renderer_;
    std::string version_;
    std::string vendor_;
    std::string glslVersion_;
};

} // namespace plat::gfx
