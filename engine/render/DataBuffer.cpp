#include "engine/render/DataBuffer.h"

#include "engine/render/Utils.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/render/FormatInfo.h"
#include "engine/render/Graphics.h"
#include "engine/render/LogHRESULT.h"

#include <atomic>
#include <cstring>

namespace QNL {

namespace {

std::atomic<int32_t> dataAllocated{0};
std::atomic<int> liveBuffers{0};

} // namespace

DataBuffer::DataBuffer(ID3D11Device* device, const D3D11_BUFFER_DESC& description, const void* initialData)
    : device_(device), description_(description) {
    ++liveBuffers;
    const int32_t total =
        dataAllocated.fetch_add(static_cast<int32_t>(description.ByteWidth)) + static_cast<int32_t>(description.ByteWidth);
    HRESULT result = E_POINTER;
    guardedStep(QNL_HERE, [&] {
        D3D11_SUBRESOURCE_DATA data{initialData, description.ByteWidth, 0};
        if (device_)
            result = device_->CreateBuffer(&description_, initialData ? &data : nullptr, &buffer_);
    });
    if (FAILED(result) || !buffer_) {
        buffer_ = nullptr;
        QLOG(2) << "Create new DataBuffer[" << description.ByteWidth << " bytes, " << description.StructureByteStride
                << " stride, " << getUsageName(description.Usage) << ", bind=" << description.BindFlags
                << ", cpu=" << description.CPUAccessFlags << ", misc=" << description.MiscFlags
                << ", data=" << initialData << "] FAILED! Total data allocated: " << total;
        logHRESULT(QNL_SOURCE_FILE, __LINE__, FAILED(result) ? result : E_FAIL);
    }
}

DataBuffer::~DataBuffer() {
    dataAllocated.fetch_sub(static_cast<int32_t>(description_.ByteWidth));
    if (buffer_)
        buffer_->Release();
    if (shaderView_)
        shaderView_->Release();
    if (unorderedAccessView_)
        unorderedAccessView_->Release();
    --liveBuffers;
}

UINT DataBuffer::elementCount() const {
    // A stride of 0 has no elements to count; such a view is refused by the device.
    return description_.StructureByteStride ? description_.ByteWidth / description_.StructureByteStride : 0;
}

HRESULT DataBuffer::createView(DXGI_FORMAT format) {
    HRESULT result = E_FAIL;
    guardedStep(QNL_HERE, [&] {
        if (!(description_.BindFlags & D3D11_BIND_SHADER_RESOURCE)) {
            logHRESULT(QNL_SOURCE_FILE, __LINE__, result);
            return;
        }
        if (!buffer_) {
            QLOG_STOP << "NULL m_pBuffer - createView FAILED!";
        }
        D3D11_SHADER_RESOURCE_VIEW_DESC view;
        std::memset(&view, 0, sizeof(view));
        view.Format = format;
        view.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
        view.Buffer.FirstElement = 0;
        view.Buffer.NumElements = elementCount();
        result = device_ ? device_->CreateShaderResourceView(buffer_, &view, &shaderView_) : E_POINTER;
        if (FAILED(result)) {
            shaderView_ = nullptr;
            logHRESULT(QNL_SOURCE_FILE, __LINE__, result);
        }
    });
    return result;
}

void DataBuffer::CreateUAV(DXGI_FORMAT format) {
    guardedStep(QNL_HERE, [&] {
        D3D11_UNORDERED_ACCESS_VIEW_DESC view;
        std::memset(&view, 0, sizeof(view));
        view.Format = format;
        view.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
        view.Buffer.FirstElement = 0;
        view.Buffer.NumElements = elementCount();
        view.Buffer.Flags = 0;
        const HRESULT result =
            Graphics::getInstance()->CreateUnorderedAccessView(buffer_, &view, &unorderedAccessView_);
        if (FAILED(result)) {
            unorderedAccessView_ = nullptr;
            QLOG(2) << "CreateUAV(" << getFormatName(format) << ") FAILED! err=" << static_cast<int32_t>(result);
            logHRESULT(QNL_SOURCE_FILE, __LINE__, result);
        }
    });
}

bool DataBuffer::setDebugName(const std::string& name) {
    return DebugResourceNameHolder::setName(buffer_, name);
}

int32_t DataBuffer::totalDataAllocated() {
    return dataAllocated.load();
}

int DataBuffer::liveCount() {
    return liveBuffers.load();
}

} // namespace QNL
