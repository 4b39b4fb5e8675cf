// A GPU buffer resource: the Direct3D buffer (null when the device refused it), the
// description it was made with and its debug name. Made by the buffer factory of Graphics,
// which registers it in dataBuffers.
#pragma once

#include "engine/render/DebugResourceNameHolder.h"
#include "engine/render/Resource.h"

#include <plat/d3d11.h>

#include <cstdint>
#include <string>

namespace QNL {

class DataBuffer : public Resource {
public:
    // Asks the device for the buffer; initialData (may be null) fills the whole buffer.
    // A refusal is logged and leaves get() null.
    DataBuffer(ID3D11Device* device, const D3D11_BUFFER_DESC& description, const void* initialData);
    ~DataBuffer() override;

    bool setDebugName(const std::string& name);
    const std::string& name() const { return nameHolder_.name(); }

    ID3D11Buffer* get() const { return buffer_; }
    const D3D11_BUFFER_DESC& description() const { return description_; }
    UINT byteWidth() const { return description_.ByteWidth; }

    // Views over all elements (byte width / structure stride); each is asked for at most
    // once, while its field is still null. Null until made.
    HRESULT createView(DXGI_FORMAT format);
    void CreateUAV(DXGI_FORMAT format);
    ID3D11ShaderResourceView* getShaderView() const { return shaderView_; }
    ID3D11UnorderedAccessView* getUAV() const { return unorderedAccessView_; }

    // Bytes asked of the device by all buffers of the process.
    static uint64_t totalBytes();
    static int liveCount();

private:
    UINT elementCount() const;

    ID3D11Buffer* buffer_ = nullptr;
    ID3D11ShaderResourceView* shaderView_ = nullptr;
    ID3D11UnorderedAccessView* unorderedAccessView_ = nullptr;
    D3D11_BUFFER_DESC description_;
    DebugResourceNameHolder nameHolder_;
};

} // namespace QNL
