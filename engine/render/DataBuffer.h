// A GPU buffer resource (vertex, index, constant or structured): the Direct3D buffer (null
// when the device refused it), the description it was made with, and on request a shader
// view and an unordered-access view over its elements. Made only by
// Graphics::CreateDataBuffer, which registers it in dataBuffers.
//
// Threads: made and destroyed on any thread that creates resources; the process-wide byte
// count is atomic. A buffer has no lock of its own: its callers make each view once, before
// use, and bind and map it through the render device.
#pragma once

#include "engine/render/DebugResourceNameHolder.h"
#include "engine/render/Resource.h"

#include <plat/d3d11.h>

#include <boost/noncopyable.hpp>

#include <cstdint>
#include <string>

namespace QNL {

class DataBuffer : public Resource {
public:
    // Asks the device for the buffer; initialData (may be null) fills the whole buffer.
    // A refusal is logged and leaves get() null.
    DataBuffer(ID3D11Device* device, const D3D11_BUFFER_DESC& description, const void* initialData);
    ~DataBuffer() override;

    // The shader view over all elements (byte width / stride) of format. A buffer not bound
    // as a shader resource gives E_FAIL without asking the device; one without buffer stops.
    HRESULT createView(DXGI_FORMAT format);
    // The unordered-access view over all elements; failures are only logged.
    void CreateUAV(DXGI_FORMAT format);

    bool setDebugName(const std::string& name);
    const std::string& name() const { return DebugResourceNameHolder::name(); }

    ID3D11Buffer* get() const { return buffer_; }
    ID3D11ShaderResourceView* getShaderView() const { return shaderView_; }
    ID3D11UnorderedAccessView* getUAV() const { return unorderedAccessView_; }
    const D3D11_BUFFER_DESC& description() const { return description_; }
    UINT byteWidth() const { return description_.ByteWidth; }

    // Bytes of all data buffers alive, refused ones included.
    static int32_t totalDataAllocated();
    static int liveCount();

private:
    // The element count of a view: byte width / stride (0 for a stride of 0).
    UINT elementCount() const;

    ID3D11Device* device_;
    D3D11_BUFFER_DESC description_;
    ID3D11Buffer* buffer_ = nullptr;
    ID3D11ShaderResourceView* shaderView_ = nullptr;
    ID3D11UnorderedAccessView* unorderedAccessView_ = nullptr;
};

} // namespace QNL
