#include "engine/render/RenderDevice.h"

#include "engine/render/DebugResourceNameHolder.h"
#include "engine/render/Graphics.h"
#include "engine/render/HardwareQuery.h"

#include <functional>
#include <string>
#include <thread>

namespace QNL {

namespace {

// The calling thread as the 32-bit number the thread check compares.
uint64_t currentThreadNumber() {
    return static_cast<uint32_t>(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

} // namespace

RenderDevice::RenderDevice(ID3D11DeviceContext* context, const std::string& name)
    : m_deviceName(name), m_pContext(context), m_renderThread(currentThreadNumber()) {
    QNL_DEVICE_LOG(0) << "Init RenderDevice(this=" << this << ", context = " << context << ")";
    setName(m_pContext, name);
    unbindTextures();
    if (m_pContext)
        m_pContext->QueryInterface(IID_ID3DUserDefinedAnnotation, reinterpret_cast<void**>(&m_pAnnotation));
    QNL_DEVICE_LOG(0) << "\tPerf = " << m_pAnnotation;
}

RenderDevice::~RenderDevice() {
    QNL_DEVICE_LOG(0) << "Release RenderDevice";
    m_cameraConstants.reset();
    for (auto& buffer : m_instanceBuffers)
        buffer.reset();
    if (m_pContext) {
        unbindAll();
        ResourceLock lock(this);
        m_pContext->ClearState();
        m_pContext->Flush();
        m_pContext->ClearState();
        m_pContext->Flush();
        m_pContext->OMSetRenderTargets(0, nullptr, nullptr);
        m_pContext->Release();
        m_pContext = nullptr;
    }
    if (m_pAnnotation)
        m_pAnnotation->Release();
}

uint32_t RenderDevice::instancingEntries(int index) {
    return static_cast<uint32_t>((uint64_t(maxInstances) << (index + 1)) / 1024u);
}

bool RenderDevice::init() {
    checkThread();
    Graphics* graphics = Graphics::getInstance();
    m_cameraConstants = graphics->CreateConstantBuffer(cameraConstantsSize);
    if (m_cameraConstants)
        m_cameraConstants->setDebugName("Camera constants");
    for (int i = 0; i < instancingBufferCount; ++i) {
        const uint32_t entries = instancingEntries(i);
        m_instanceBuffers[i] = graphics->CreateDynamicVertexBuffer(entries, instanceEntrySize);
        if (m_instanceBuffers[i])
            m_instanceBuffers[i]->setDebugName("instancing dynamic VB (sz=" + std::to_string(entries) + ")");
    }
    return true;
}

bool RenderDevice::isRenderThread() const {
    return m_renderThread == 0 ||
           ((m_renderThread >> 32) == 0 && currentThreadNumber() == (m_renderThread & 0xFFFFFFFFu));
}

void RenderDevice::checkThread() const {
    if (isRenderThread())
        return;
    QNL_DEVICE_STOP << "Multithreading - access to render not from main thread! ERROR!";
}

bool RenderDevice::slotAllowed(const char* operation, uint32_t slot, uint32_t limit) {
    if (slot < limit)
        return true;
    QNL_DEVICE_LOG(2) << operation << "(" << slot << ") FAILED (max slot=" << limit << ")";
    return false;
}

void RenderDevice::endFrameQuery() {
    checkThread();
    if (!frameQuery)
        return;
    locked([](ID3D11DeviceContext* context) { context->End(frameQuery->get()); });
}

void RenderDevice::flush() {
    checkThread();
    if (m_pContext)
        locked([](ID3D11DeviceContext* context) { context->Flush(); });
}

bool RenderDevice::pollFrameQuery(BOOL& done) {
    done = FALSE;
    checkThread();
    if (!frameQuery || !m_pContext)
        return false;
    HRESULT result = E_FAIL;
    locked([&](ID3D11DeviceContext* context) { result = context->GetData(frameQuery->get(), &done, sizeof(BOOL), 0); });
    return result >= 0;
}

void RenderDevice::resetDrawCalls() {
    m_drawCount = 0;
    m_drawIndexedCount = 0;
    m_drawInstancedCount = 0;
}

int32_t RenderDevice::getDrawCalls() const {
    return m_drawCount + m_drawIndexedCount + m_drawInstancedCount;
}

void RenderDevice::resetStatCounter() {
    m_instancesDrawn = 0;
}

int32_t RenderDevice::getStatCounter() const {
    return m_instancesDrawn;
}

int32_t RenderDevice::takeCounterPair() {
    const int32_t sum = m_mapCount.exchange(0) + m_mapCount2;
    m_mapCount2 = 0;
    return sum;
}

} // namespace QNL
