#include "engine/render/BlendState.h"

#include "engine/render/LogHRESULT.h"

namespace QNL {

BlendState::BlendState(ID3D11Device* device, const D3D11_BLEND_DESC& description) : HWHolder(description) {
    ID3D11BlendState* state = nullptr;
    const HRESULT result = device ? device->CreateBlendState(&description, &state) : E_POINTER;
    if (FAILED(result)) {
        logHRESULT("RenderStates", 16, result);
        return;
    }
    setObject(state);
}

} // namespace QNL
