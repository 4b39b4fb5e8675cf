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
    --liveBuffers;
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
