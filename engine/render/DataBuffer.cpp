#include "engine/render/DataBuffer.h"

#include "engine/core/Log.h"
#include "engine/render/LogHRESULT.h"

#include <atomic>

namespace QNL {

namespace {

std::atomic<uint64_t> allocatedBytes{0};
std::atomic<int> liveBuffers{0};

const char* usageName(D3D11_USAGE usage) {
    switch (usage) {
    case D3D11_USAGE_DEFAULT:
        return "D3D11_USAGE_DEFAULT";
    case D3D11_USAGE_IMMUTABLE:
        return "D3D11_USAGE_IMMUTABLE";
    case D3D11_USAGE_DYNAMIC:
        return "D3D11_USAGE_DYNAMIC";
    case D3D11_USAGE_STAGING:
        return "D3D11_USAGE_STAGING";
    }
    return "D3D11_USAGE_UNKNOWN";
}

} // namespace

DataBuffer::DataBuffer(ID3D11Device* device, const D3D11_BUFFER_DESC& description, const void* initialData)
    : description_(description) {
    ++liveBuffers;
    const uint64_t total = allocatedBytes.fetch_add(description.ByteWidth) + description.ByteWidth;
    D3D11_SUBRESOURCE_DATA data{initialData, description.ByteWidth, 0};
    const HRESULT result =
        device ? device->CreateBuffer(&description_, initialData ? &data : nullptr, &buffer_) : E_POINTER;
    if (FAILED(result) || !buffer_) {
        buffer_ = nullptr;
        QLOG(2) << "Create new DataBuffer[" << description.ByteWidth << " bytes, " << description.StructureByteStride
                << " stride, " << usageName(description.Usage) << ", bind=" << description.BindFlags
                << ", cpu=" << description.CPUAccessFlags << ", misc=" << description.MiscFlags
                << ", data=" << initialData << "] FAILED! Total data allocated: " << total;
        logHRESULT(QNL_SOURCE_FILE, __LINE__, result);
    }
}

DataBuffer::~DataBuffer() {
    if (buffer_)
        buffer_->Release();
    if (shaderView_)
        shaderView_->Release();
    if (unorderedAccessView_)
        unorderedAccessView_->Release();
    --liveBuffers;
}

UINT DataBuffer::elementCount() const {
    return description_.StructureByteStride ? description_.ByteWidth / description_.StructureByteStride : 0;
}

HRESULT DataBuffer::createView(DXGI_FORMAT format) {
    if (!buffer_)
        QLOG_STOP << "NULL m_pBuffer - createView FAILED!";
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = format;
    view.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    view.Buffer.FirstElement = 0;
    view.Buffer.NumElements = elementCount();
    ID3D11Device* device = nullptr;
    buffer_->GetDevice(&device);
    const HRESULT result = device ? device->CreateShaderResourceView(buffer_, &view, &shaderView_) : E_FAIL;
    if (device)
        device->Release();
    if (FAILED(result)) {
        shaderView_ = nullptr;
        logHRESULT(QNL_SOURCE_FILE, __LINE__, result);
    }
    return result;
}

void DataBuffer::CreateUAV(DXGI_FORMAT format) {
    D3D11_UNORDERED_ACCESS_VIEW_DESC view{};
    view.Format = format;
    view.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    view.Buffer.FirstElement = 0;
    view.Buffer.NumElements = elementCount();
    ID3D11Device* device = nullptr;
    if (buffer_)
        buffer_->GetDevice(&device);
    const HRESULT result = device ? device->CreateUnorderedAccessView(buffer_, &view, &unorderedAccessView_) : E_FAIL;
    if (device)
        device->Release();
    if (FAILED(result)) {
        unorderedAccessView_ = nullptr;
        QLOG(2) << "CreateUAV(" << format << ") FAILED!";
        logHRESULT(QNL_SOURCE_FILE, __LINE__, result);
    }
}

bool DataBuffer::setDebugName(const std::string& name) {
    return nameHolder_.setName(buffer_, name);
}

uint64_t DataBuffer::totalBytes() {
    return allocatedBytes.load();
}

int DataBuffer::liveCount() {
    return liveBuffers.load();
}

} // namespace QNL
