// The OpenGL 4.5 core context the executing back end runs on: a context without config or
// surface, so no GPU is needed (Mesa falls back to llvmpipe). Headless, on Mesa's surfaceless
// platform, it needs no X server either; on an X11 display it can also draw into that
// display's windows through window surfaces.
//
// GL functions come through libepoxy, which loads libEGL and libGL at run time.
// A missing library, platform or GL version gives a status and a message, never an abort.
//
// Fault points of createHeadless and createForX11, named as the EGL calls: "eglGetPlatformDisplay", "eglInitialize",
// "eglCreateContext", "eglMakeCurrent". The armed code stands for the EGL error
// (EGL_BAD_MATCH 0x3009, ...).
#pragma once

#include <string>

namespace plat::gfx {

enum class GlStatus {
    Ok,
    NoLibrary,        // libEGL cannot be loaded
    NoPlatform,       // no surfaceless (or X11) platform, or no display on it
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
    // The same on the X11 display of that name (as XDisplayString gives it), through a
    // connection of the process's own that stays open until the process ends.
    GlStatus createForX11(const std::string& x11Display);
    // Unbinds (when current on this thread) and releases the context; the display ends
    // with the last context of the process. Call it on the thread that uses the context.
    void destroy();

    bool valid() const { return context_ != nullptr; }
    // True for a context on an X11 display, which can have window surfaces.
    bool windowed() const { return x11_ != nullptr; }
    // Binds the context to the calling thread, without a surface or with a window surface.
    bool makeCurrent(void* surface = nullptr);
    bool isCurrent() const;
    // The window surface bound on this thread, or null.
    void* currentSurface() const;

    // A window surface (EGLSurface) for the X window, with a config of the window's own
    // visual; null with *error set when the context is not windowed or EGL refuses.
    void* createWindowSurface(unsigned long x11Window, std::string* error);
    // Unbinds the surface first when it is current on this thread.
    void destroyWindowSurface(void* surface);
    // The surface's size in pixels (the window's, as EGL last saw it).
    bool surfaceSize(void* surface, int& width, int& height) const;
    // Shows the back buffer of the surface, which must be current, after `interval` vertical blanks.
    bool swapBuffers(void* surface, int interval, std::string* error);

    // The failure of the last createHeadless, empty after success.
    const std::string& message() const { return message_; }
    // GL_RENDERER, GL_VERSION, GL_VENDOR and GL_SHADING_LANGUAGE_VERSION of the context.
    const std::string& renderer() const { return renderer_; }
    const std::string& version() const { return version_; }
    const std::string& vendor() const { return vendor_; }
    const std::string& glslVersion() const { return glslVersion_; }

private:
    GlStatus fail(GlStatus status, std::string message);
    // platform: EGL_PLATFORM_SURFACELESS_MESA or EGL_PLATFORM_X11_KHR.
    GlStatus create(unsigned platform, void* nativeDisplay, const char* platformName);

    void* display_ = nullptr; // EGLDisplay
    void* x11_ = nullptr;     // Display* of a windowed context
    void* context_ = nullptr; // EGLContext
    unsigned long long serial_ = 0; // never reused, unlike EGL's handles
    bool holdsDisplay_ = false;
    std::string message_;
    std::string renderer_;
    std::string version_;
    std::string vendor_;
    std::string glslVersion_;
};

} // namespace plat::gfx
