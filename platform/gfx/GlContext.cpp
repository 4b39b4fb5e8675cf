#include "gfx/GlContext.h"

#include "base/Faults.h"
#include "win/DisplayLoss.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <X11/Xlib.h>

namespace plat::gfx {

namespace {

// What this thread made current through this class, so that the draws' check does not call
// EGL: each EGL entry point of the dispatch library asks the kernel for the process id.
struct CurrentBinding {
    unsigned long long context = 0; // a serial, 0 for none
    void* surface = nullptr;
};
thread_local CurrentBinding current;
std::atomic<unsigned long long> contextSerials{0};

// An EGL display is one per process and platform: eglTerminate ends it for every context
// on it, so it ends with the last context that initialised it.
std::mutex displayLock;
std::map<EGLDisplay, int> displayUsers;

// The process's own X connections, one per display name, open until the process ends:
// EGL's teardown at exit still talks to them, and errors on them never reach the window
// layer's connection.
Display* x11Connection(const std::string& name) {
    static std::map<std::string, Display*> connections;
    std::lock_guard<std::mutex> lock(displayLock);
    auto found = connections.find(name);
    if (found != connections.end())
        return found->second;
    Display* connection = XOpenDisplay(name.c_str());
    if (connection) {
        plat::win::endOnDisplayLoss();
        connections.emplace(name, connection);
    }
    return connection;
}

const char* eglErrorName(EGLint error) {
    switch (error) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "unknown EGL error";
    }
}

std::string eglErrorText(EGLint error) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(error));
    return std::string(eglErrorName(error)) + " (" + hex + ")";
}

// The error of a call that failed: the armed fault code, or EGL's own.
EGLint takeEglFault(const char* call) {
    int64_t code = 0;
    return base::takeFault(call, code) ? static_cast<EGLint>(code) : EGL_SUCCESS;
}

bool hasWord(const char* list, const char* word) {
    if (!list)
        return false;
    size_t n = std::strlen(word);
    for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += n) {
        bool starts = p == list || p[-1] == ' ';
        bool ends = p[n] == '\0' || p[n] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

// libepoxy aborts the process when it cannot load a library it needs: look first.
bool libraryLoads(const char* name, std::string& error) {
    void* handle = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        error = text ? text : name;
        return false;
    }
    dlclose(handle);
    return true;
}

std::string glString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

const char* glStatusName(GlStatus status) {
    switch (status) {
    case GlStatus::Ok: return "Ok";
    case GlStatus::NoLibrary: return "NoLibrary";
    case GlStatus::NoPlatform: return "NoPlatform";
    case GlStatus::InitializeFailed: return "InitializeFailed";
    case GlStatus::MissingExtension: return "MissingExtension";
    case GlStatus::NoContext: return "NoContext";
    case GlStatus::MakeCurrentFailed: return "MakeCurrentFailed";
    case GlStatus::VersionTooLow: return "VersionTooLow";
    }
    return "unknown";
}

GlContext::~GlContext() { destroy(); }

GlStatus GlContext::fail(GlStatus status, std::string message) {
    destroy();
    message_ = std::move(message);
    return status;
}

GlStatus GlContext::createHeadless() {
    destroy();
    message_.clear();
    // Client extensions: EGL_NO_DISPLAY gives null where they are not supported at all.
    std::string loadError;
    const bool loads = libraryLoads("libEGL.so.1", loadError);
    if (loads && !hasWord(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
        return fail(GlStatus::NoPlatform, "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
    return create(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, "surfaceless");
}

GlStatus GlContext::createForX11(const std::string& x11Display) {
    destroy();
    message_.clear();
    std::string loadError;
    const bool loads = libraryLoads("libEGL.so.1", loadError);
    if (loads && !hasWord(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_KHR_platform_x11"))
        return fail(GlStatus::NoPlatform, "EGL has no X11 platform (EGL_KHR_platform_x11)");
    Display* connection = x11Connection(x11Display);
    if (!connection)
        return fail(GlStatus::NoPlatform, "cannot open the X display \"" + x11Display + "\"");
    GlStatus status = create(EGL_PLATFORM_X11_KHR, connection, "X11");
    if (status == GlStatus::Ok)
        x11_ = connection;
    return status;
}

GlStatus GlContext::create(unsigned platform, void* nativeDisplay, const char* platformName) {
    std::string loadError;
    if (!libraryLoads("libEGL.so.1", loadError))
        return fail(GlStatus::NoLibrary, "cannot load libEGL: " + loadError);
    if (!libraryLoads("libOpenGL.so.0", loadError) && !libraryLoads("libGL.so.1", loadError))
        return fail(GlStatus::NoLibrary, "cannot load libOpenGL or libGL: " + loadError);

    // Taken by address: epoxy's own entry needs a display before it can dispatch.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYPROC>(eglGetProcAddress("eglGetPlatformDisplay"));
    if (!getPlatformDisplay)
        return fail(GlStatus::NoPlatform, "EGL has no eglGetPlatformDisplay");
    EGLint error = takeEglFault("eglGetPlatformDisplay");
    EGLDisplay display = EGL_NO_DISPLAY;
    if (error == EGL_SUCCESS) {
        display = getPlatformDisplay(platform, nativeDisplay, nullptr);
        if (display == EGL_NO_DISPLAY)
            error = eglGetError();
    }
    if (display == EGL_NO_DISPLAY)
        return fail(GlStatus::NoPlatform,
                    std::string("eglGetPlatformDisplay (") + platformName + ") failed: " + eglErrorText(error));
    display_ = display;

    EGLint major = 0, minor = 0;
    {
        std::lock_guard<std::mutex> lock(displayLock);
        error = takeEglFault("eglInitialize");
        if (error == EGL_SUCCESS && !eglInitialize(display, &major, &minor))
            error = eglGetError();
        if (error == EGL_SUCCESS) {
            ++displayUsers[display];
            holdsDisplay_ = true;
        }
    }
    if (!holdsDisplay_)
        return fail(GlStatus::InitializeFailed, "eglInitialize failed: " + eglErrorText(error));

    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    const char* required[] = {"EGL_KHR_no_config_context", "EGL_KHR_surfaceless_context",
                              major == 1 && minor < 5 ? "EGL_KHR_create_context" : nullptr};
    for (const char* name : required)
        if (name && !hasWord(extensions, name))
            return fail(GlStatus::MissingExtension, std::string("EGL display lacks ") + name);

    if (!eglBindAPI(EGL_OPENGL_API))
        return fail(GlStatus::NoContext, "eglBindAPI(EGL_OPENGL_API) failed: " + eglErrorText(eglGetError()));
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                                 EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    error = takeEglFault("eglCreateContext");
    EGLContext context = EGL_NO_CONTEXT;
    if (error == EGL_SUCCESS) {
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context == EGL_NO_CONTEXT)
            error = eglGetError();
    }
    if (context == EGL_NO_CONTEXT)
        return fail(GlStatus::NoContext, "eglCreateContext (OpenGL 4.5 core) failed: " + eglErrorText(error));
    context_ = context;
    serial_ = ++contextSerials;

    error = takeEglFault("eglMakeCurrent");
    if (error == EGL_SUCCESS && !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        error = eglGetError();
    if (error != EGL_SUCCESS)
        return fail(GlStatus::MakeCurrentFailed, "eglMakeCurrent failed: " + eglErrorText(error));
    current = {serial_, nullptr};

    GLint glMajor = 0, glMinor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &glMajor);
    glGetIntegerv(GL_MINOR_VERSION, &glMinor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    renderer_ = glString(GL_RENDERER);
    version_ = glString(GL_VERSION);
    vendor_ = glString(GL_VENDOR);
    glslVersion_ = glString(GL_SHADING_LANGUAGE_VERSION);
    if (glMajor * 10 + glMinor < 45 || !(profile & GL_CONTEXT_CORE_PROFILE_BIT))
        return fail(GlStatus::VersionTooLow, "OpenGL 4.5 core needed, the context gives " +
                                                 std::to_string(glMajor) + "." + std::to_string(glMinor) +
                                                 " (\"" + version_ + "\")");

    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    return GlStatus::Ok;
}

void GlContext::destroy() {
    auto display = static_cast<EGLDisplay>(display_);
    if (context_) {
        if (eglGetCurrentContext() == static_cast<EGLContext>(context_)) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglReleaseThread();
        }
        if (current.context == serial_)
            current = {};
        eglDestroyContext(display, static_cast<EGLContext>(context_));
        context_ = nullptr;
    }
    if (holdsDisplay_) {
        std::lock_guard<std::mutex> lock(displayLock);
        if (--displayUsers[display] == 0) {
            displayUsers.erase(display);
            eglTerminate(display);
        }
        holdsDisplay_ = false;
    }
    display_ = nullptr;
    x11_ = nullptr;
    renderer_.clear();
    version_.clear();
    vendor_.clear();
    glslVersion_.clear();
}

bool GlContext::makeCurrent(void* surface) {
    if (!context_)
        return false;
    auto draw = surface ? static_cast<EGLSurface>(surface) : EGL_NO_SURFACE;
    if (eglMakeCurrent(static_cast<EGLDisplay>(display_), draw, draw, static_cast<EGLContext>(context_)) !=
        EGL_TRUE)
        return false;
    current = {serial_, surface};
    return true;
}

bool GlContext::isCurrent() const {
    return context_ && current.context == serial_;
}

void* GlContext::currentSurface() const {
    return isCurrent() ? current.surface : nullptr;
}

void* GlContext::createWindowSurface(unsigned long x11Window, std::string* error) {
    auto fails = [error](std::string text) -> void* {
        if (error)
            *error = std::move(text);
        return nullptr;
    };
    if (!context_ || !x11_)
        return fails("the context has no X11 display");
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(static_cast<Display*>(x11_), x11Window, &attributes))
        return fails("the X window is gone");
    const VisualID visual = XVisualIDFromVisual(attributes.visual);

    auto display = static_cast<EGLDisplay>(display_);
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, configs, 64, &count) || count == 0)
        return fails("no EGL window config: " + eglErrorText(eglGetError()));
    EGLConfig chosen = nullptr;
    for (EGLint i = 0; i < count && !chosen; ++i) {
        EGLint id = 0;
        if (eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &id) && VisualID(id) == visual)
            chosen = configs[i];
    }
    if (!chosen)
        return fails("no EGL config has the window's visual " + std::to_string(visual));
    EGLSurface surface = eglCreateWindowSurface(display, chosen, static_cast<EGLNativeWindowType>(x11Window), nullptr);
    if (surface == EGL_NO_SURFACE)
        return fails("eglCreateWindowSurface failed: " + eglErrorText(eglGetError()));
    return surface;
}

void GlContext::destroyWindowSurface(void* surface) {
    if (!surface || !context_)
        return;
    auto display = static_cast<EGLDisplay>(display_);
    if (eglGetCurrentSurface(EGL_DRAW) == static_cast<EGLSurface>(surface) &&
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_)) ==
            EGL_TRUE)
        current = {serial_, nullptr};
    eglDestroySurface(display, static_cast<EGLSurface>(surface));
}

bool GlContext::surfaceSize(void* surface, int& width, int& height) const {
    auto display = static_cast<EGLDisplay>(display_);
    EGLint w = 0, h = 0;
    if (!surface || !eglQuerySurface(display, static_cast<EGLSurface>(surface), EGL_WIDTH, &w) ||
        !eglQuerySurface(display, static_cast<EGLSurface>(surface), EGL_HEIGHT, &h))
        return false;
    width = w;
    height = h;
    return true;
}

bool GlContext::swapBuffers(void* surface, int interval, std::string* error) {
    auto display = static_cast<EGLDisplay>(display_);
    eglSwapInterval(display, interval); // for the surface current on this thread
    if (eglSwapBuffers(display, static_cast<EGLSurface>(surface)))
        return true;
    if (error)
        *error = "eglSwapBuffers failed: " + eglErrorText(eglGetError());
    return false;
}

} // namespace plat::gfx
