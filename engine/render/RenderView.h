// The link between the Direct3D device and the game's main window: the DXGI swap chain of
// the window, the render-target view of its back buffer, a depth-stencil texture of the same
// size, a staging texture that reads the back buffer back for the save preview, and the main
// camera of the scene.
//
// At most one view exists: Graphics::createRenderView makes it for the main window at start
// and the shell keeps it until exit (leaving full screen first). Every operation runs on
// the main thread, the render thread; each immediate-context call is made under a
// ResourceLock of the render device. The view holds no lock of its own.
//
// Lifecycle: created (no swap chain) -> Create -> ready. A resize whose ResizeBuffers fails
// leaves the view without targets (no back-buffer view, no depth-stencil) until a later
// resize succeeds; clearing or binding the back buffer in that state stops the program.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/Texture.h"
#include "engine/scene/Camera.h"

#include <plat/d3dx.h>
#include <plat/dxgi.h>
#include <plat/win.h>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

struct ID3D11RenderTargetView;
struct ID3D11DepthStencilView;

namespace QNL {

class RenderDevice;

// The main window, set by the shell when the window is made.
extern HWND mainWindowHandle;
// The main window's client size, set by the shell when the window is made and whenever the
// frame sees the client size change; ResizeSwapChain resizes to it.
extern int32_t windowClientWidth;
extern int32_t windowClientHeight;

// The save preview picture: 412 x 319 pixels, 4 bytes each in the order blue, green, red,
// alpha, rows top to bottom without padding. Allocated once at start, never freed.
constexpr uint32_t previewPictureWidth = 412;
constexpr uint32_t previewPictureHeight = 319;
constexpr size_t previewPictureSize = size_t(previewPictureWidth) * previewPictureHeight * 4;
extern uint8_t* const previewPicture;

// A display mode of the output (DXGI_MODE_DESC's first four fields).
struct ModeDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshNumerator = 0;
    uint32_t refreshDenominator = 0;
};

class RenderView : private boost::noncopyable, public RefCountable {
public:
    // The side of the square staging texture the back buffer is read back through.
    static constexpr uint32_t copyTileSize = 256;

    // Created, not usable: no swap chain, no views, no camera.
    RenderView();
    // Constructs and runs Create; the main camera exists even when Create failed.
    RenderView(HWND window, uint32_t width, uint32_t height);
    // Deletes the camera, releases the back-buffer view, the depth-stencil and the swap
    // chain, sweeps the unused resources, then drops the staging texture.
    ~RenderView() override;

    // Makes the swap chain on the window (one sRGB RGBA8 buffer of width x height, windowed,
    // mode switch allowed), the back-buffer view, the viewport, the depth-stencil texture and
    // the main camera "mainViewCamera_<address>". False when the swap chain or a DXGI object
    // on the way to it cannot be had ("CreateSwapChain falied" for the swap chain itself).
    bool Create(HWND window, uint32_t width, uint32_t height);
    // Replaces the depth-stencil texture (debug name "ViewDepthStencil"; R24G8 typeless,
    // depth-stencil and shader bindings) with one of width x height. Always S_OK.
    HRESULT createDepthStencil(uint32_t width, uint32_t height);
    // Resizes the buffers to windowClientWidth x windowClientHeight when that differs from
    // the current size: unbinds the targets, lets go of every view of the old buffers, sweeps
    // the old depth-stencil away, resizes to two buffers, then makes the back-buffer view and
    // a new depth-stencil. A refused ResizeBuffers is logged and returned, and the view gets
    // its views of the old buffers again; a back buffer or view that cannot be had stops the
    // program.
    HRESULT ResizeSwapChain();

    // Clears the back buffer to the colour (red, green, blue, alpha) and the depth-stencil to
    // depth 1, stencil 0. Binds nothing.
    void clear(const boost::shared_ptr<RenderDevice>& device, D3DXVECTOR4 colour);
    // Binds the camera's targets (the back buffer and the view's depth-stencil for a camera
    // without targets), a viewport of the target size, engine parameter 1 = (width, height,
    // 0, 0), and updates the device's camera constants.
    void setCamera(const boost::shared_ptr<RenderDevice>& device, Camera* camera);
    bool applyCamera(const boost::shared_ptr<RenderDevice>& device, Camera* camera);

    // Present with the interval and no flags. Every failure but DXGI_ERROR_WAS_STILL_DRAWING
    // logs "present FAILED!" and the code (device removal included); the code is returned
    // and nothing is recreated. Status codes such as DXGI_STATUS_OCCLUDED log nothing.
    // Then the textures whose files changed are reloaded (Graphics::reloadChangedTextures).
    HRESULT present(UINT syncInterval);

    // Fills previewPicture from the back buffer, 256 x 256 tiles at a time through the
    // staging texture: each preview pixel takes the last source pixel that maps onto it,
    // red and blue exchanged. False when the swap chain yields no back buffer or the
    // staging texture cannot be made.
    bool copyBackBuffer(const boost::shared_ptr<RenderDevice>& device);

    // Entering asks for the current state first and does nothing when already full screen;
    // leaving always switches. DXGI chooses the output. Returns the switch's result.
    HRESULT setFullscreen(bool fullscreen);
    // True exactly when the swap chain reports full screen.
    bool isFullscreen() const;

    // The main camera (the view keeps it).
    Camera* getCamera() const { return m_pMainCamera; }

    bool isValid() const { return m_pSwapChain != nullptr; }
    IDXGISwapChain* swapChain() const { return m_pSwapChain; }
    // The description of the current buffers (refreshed after every resize).
    const DXGI_SWAP_CHAIN_DESC& getSwapChainDesc() const { return m_swapChainDesc; }
    DXGI_FORMAT getBackBufferFormat() const { return m_backBufferFormat; }
    ID3D11RenderTargetView* backBufferView() const { return m_pRenderTargetView; }
    RefPtr<Texture> getDepthStencil() const { return m_depthStencil; }
    ID3D11DepthStencilView* depthStencilView() const;
    RefPtr<Texture> getCpuCopyTexture() const { return m_cpuCopyTexture; }
    int bufferWidth() const { return static_cast<int>(m_swapChainDesc.BufferDesc.Width); }
    int bufferHeight() const { return static_cast<int>(m_swapChainDesc.BufferDesc.Height); }
    // Resizes that reached ResizeBuffers.
    int resizeCount() const { return resizeCount_; }

    // The swap chain's ResizeTarget with a display mode in the back-buffer format.
    HRESULT ResizeTarget(const ModeDesc& mode);

    // The display modes of the first output of the first adapter in the back-buffer format,
    // in the output's order, unless setDisplayModes gave a list.
    static std::vector<ModeDesc> enumDisplayModes();
    static void setDisplayModes(const std::vector<ModeDesc>& modes);

private:
    void makeMainCamera();
    // The back-buffer view and a depth-stencil of the swap chain's stored size.
    void attachBuffers();

    DXGI_SWAP_CHAIN_DESC m_swapChainDesc{};
    DXGI_FORMAT m_backBufferFormat = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    IDXGISwapChain* m_pSwapChain = nullptr;
    ID3D11RenderTargetView* m_pRenderTargetView = nullptr;
    RefPtr<Texture> m_depthStencil;
    RefPtr<Texture> m_cpuCopyTexture;
    Camera* m_pMainCamera = nullptr;
    int resizeCount_ = 0;
};

} // namespace QNL
