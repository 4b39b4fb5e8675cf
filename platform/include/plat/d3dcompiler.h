// HLSL compiler and shader reflection.
//
// D3DCompile turns HLSL into the layer's bytecode container: SPIR-V plus the reflection of
// the program, with no source name or time stamp, so equal programs give equal bytes.
// Errors give E_FAIL with the messages blob; warnings give S_OK with it. Message lines read
// "name(line,col): error X3000: text" and "name(line,col): warning X3000: text".
// D3DReflect reads a container back; only resources the program uses are reported.
#pragma once

#include "plat/win/com.h"

using LPCVOID = const void*;

// Compile flags: recorded in the container, otherwise without effect.
inline constexpr UINT D3DCOMPILE_DEBUG = 0x1;
inline constexpr UINT D3DCOMPILE_SKIP_VALIDATION = 0x2;
inline constexpr UINT D3DCOMPILE_SKIP_OPTIMIZATION = 0x4;
inline constexpr UINT D3DCOMPILE_PACK_MATRIX_ROW_MAJOR = 0x8;
inline constexpr UINT D3DCOMPILE_PACK_MATRIX_COLUMN_MAJOR = 0x10;
inline constexpr UINT D3DCOMPILE_PREFER_FLOW_CONTROL = 0x400;
inline constexpr UINT D3DCOMPILE_ENABLE_STRICTNESS = 0x800;
inline constexpr UINT D3DCOMPILE_OPTIMIZATION_LEVEL3 = 0x8000;

struct ID3D10Blob : IUnknown {
    virtual LPVOID GetBufferPointer() = 0;
    virtual SIZE_T GetBufferSize() = 0;
};
using ID3DBlob = ID3D10Blob;

enum D3D_INCLUDE_TYPE : int32_t {
    D3D_INCLUDE_LOCAL = 0,
    D3D_INCLUDE_SYSTEM = 1,
};

// Not a COM interface: no reference count. Open gets the name exactly as written in the
// directive; every buffer Open hands out is given back to Close once the compile is done.
struct ID3DInclude {
    virtual HRESULT Open(D3D_INCLUDE_TYPE type, LPCSTR fileName, const void* parentData, const void** data,
                         UINT* bytes) = 0;
    virtual HRESULT Close(const void* data) = 0;

protected:
    ~ID3DInclude() = default;
};

struct D3D_SHADER_MACRO {
    LPCSTR Name;
    LPCSTR Definition;
};

enum D3D_SHADER_INPUT_TYPE : int32_t {
    D3D_SIT_CBUFFER = 0,
    D3D_SIT_TBUFFER = 1,
    D3D_SIT_TEXTURE = 2,
    D3D_SIT_SAMPLER = 3,
    D3D_SIT_UAV_RWTYPED = 4,
    D3D_SIT_STRUCTURED = 5,
    D3D_SIT_UAV_RWSTRUCTURED = 6,
    D3D_SIT_BYTEADDRESS = 7,
    D3D_SIT_UAV_RWBYTEADDRESS = 8,
};

enum D3D_RESOURCE_RETURN_TYPE : int32_t {
    D3D_RETURN_TYPE_UNORM = 1,
    D3D_RETURN_TYPE_SNORM = 2,
    D3D_RETURN_TYPE_SINT = 3,
    D3D_RETURN_TYPE_UINT = 4,
    D3D_RETURN_TYPE_FLOAT = 5,
    D3D_RETURN_TYPE_MIXED = 6,
};

enum D3D_SRV_DIMENSION : int32_t {
    D3D_SRV_DIMENSION_UNKNOWN = 0,
    D3D_SRV_DIMENSION_BUFFER = 1,
    D3D_SRV_DIMENSION_TEXTURE1D = 2,
    D3D_SRV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D_SRV_DIMENSION_TEXTURE2D = 4,
    D3D_SRV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D_SRV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D_SRV_DIMENSION_TEXTURE3D = 8,
    D3D_SRV_DIMENSION_TEXTURECUBE = 9,
    D3D_SRV_DIMENSION_TEXTURECUBEARRAY = 10,
};

enum D3D_REGISTER_COMPONENT_TYPE : int32_t {
    D3D_REGISTER_COMPONENT_UNKNOWN = 0,
    D3D_REGISTER_COMPONENT_UINT32 = 1,
    D3D_REGISTER_COMPONENT_SINT32 = 2,
    D3D_REGISTER_COMPONENT_FLOAT32 = 3,
};

struct D3D11_SHADER_DESC {
    UINT Version; // stage in the high word (D3D11_SHVER_*), 0x50 in the low word
    LPCSTR Creator;
    UINT Flags;
    UINT ConstantBuffers;
    UINT BoundResources;
    UINT InputParameters;
    UINT OutputParameters;
};

// Stages as D3D11_SHADER_DESC::Version carries them in its high word.
enum D3D11_SHADER_VERSION_TYPE : int32_t {
    D3D11_SHVER_PIXEL_SHADER = 0,
    D3D11_SHVER_VERTEX_SHADER = 1,
    D3D11_SHVER_GEOMETRY_SHADER = 2,
    D3D11_SHVER_HULL_SHADER = 3,
    D3D11_SHVER_DOMAIN_SHADER = 4,
    D3D11_SHVER_COMPUTE_SHADER = 5,
};

struct D3D11_SHADER_INPUT_BIND_DESC {
    LPCSTR Name; // valid while the reflection lives
    D3D_SHADER_INPUT_TYPE Type;
    UINT BindPoint;
    UINT BindCount;
    UINT uFlags;
    D3D_RESOURCE_RETURN_TYPE ReturnType;
    D3D_SRV_DIMENSION Dimension;
    UINT NumSamples;
};

// Signatures list the parameters at their registers, system values (SV_Position,
// SV_VertexID...) left out, except the pixel shader's SV_TARGET outputs. Semantic names come
// back in upper case.
struct D3D11_SIGNATURE_PARAMETER_DESC {
    LPCSTR SemanticName; // "TEXCOORD" of "TEXCOORD2"
    UINT SemanticIndex;  // 2 of "TEXCOORD2"
    UINT Register;
    UINT SystemValueType; // 0: system values are not listed
    D3D_REGISTER_COMPONENT_TYPE ComponentType;
    BYTE Mask; // one bit per component
    BYTE ReadWriteMask;
    UINT Stream;
};

struct D3D11_SHADER_BUFFER_DESC {
    LPCSTR Name;
    UINT Type; // 0: a constant buffer
    UINT Variables;
    UINT Size; // bytes, a multiple of 16
    UINT uFlags;
};

struct D3D11_SHADER_VARIABLE_DESC {
    LPCSTR Name;
    UINT StartOffset;
    UINT Size;
    UINT uFlags;
    LPVOID DefaultValue;
};

// Owned by the reflection: no reference count.
struct ID3D11ShaderReflectionVariable {
    virtual HRESULT GetDesc(D3D11_SHADER_VARIABLE_DESC* desc) = 0;

protected:
    ~ID3D11ShaderReflectionVariable() = default;
};

// Owned by the reflection. An index or name out of range gives an object whose GetDesc
// answers E_FAIL.
struct ID3D11ShaderReflectionConstantBuffer {
    virtual HRESULT GetDesc(D3D11_SHADER_BUFFER_DESC* desc) = 0;
    virtual ID3D11ShaderReflectionVariable* GetVariableByIndex(UINT index) = 0;
    virtual ID3D11ShaderReflectionVariable* GetVariableByName(LPCSTR name) = 0;

protected:
    ~ID3D11ShaderReflectionConstantBuffer() = default;
};

struct ID3D11ShaderReflection : IUnknown {
    virtual HRESULT GetDesc(D3D11_SHADER_DESC* desc) = 0;
    virtual ID3D11ShaderReflectionConstantBuffer* GetConstantBufferByIndex(UINT index) = 0;
    virtual ID3D11ShaderReflectionConstantBuffer* GetConstantBufferByName(LPCSTR name) = 0;
    // E_INVALIDARG for an index out of range.
    virtual HRESULT GetResourceBindingDesc(UINT index, D3D11_SHADER_INPUT_BIND_DESC* desc) = 0;
    virtual HRESULT GetResourceBindingDescByName(LPCSTR name, D3D11_SHADER_INPUT_BIND_DESC* desc) = 0;
    virtual HRESULT GetInputParameterDesc(UINT index, D3D11_SIGNATURE_PARAMETER_DESC* desc) = 0;
    virtual HRESULT GetOutputParameterDesc(UINT index, D3D11_SIGNATURE_PARAMETER_DESC* desc) = 0;
};

inline constexpr GUID IID_ID3D10Blob = {0xB7C30003, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x01}};
inline constexpr GUID IID_ID3DBlob = IID_ID3D10Blob;
inline constexpr GUID IID_ID3D11ShaderReflection = {
    0xB7C30003, 0x6B1D, 0x4A5E, {0x9A, 0x11, 0, 0, 0, 0, 0, 0x02}};

// Profiles: vs, ps, gs, hs, ds and cs of shader model 5_0 (also 4_0 and 4_1). An unknown
// profile fails with a message. `defines` ends with a {NULL, NULL} entry; each becomes a
// #define line ahead of the source. `code` and `errors` may be null.
HRESULT D3DCompile(LPCVOID srcData, SIZE_T srcDataSize, LPCSTR sourceName, const D3D_SHADER_MACRO* defines,
                   ID3DInclude* include, LPCSTR entrypoint, LPCSTR target, UINT flags1, UINT flags2,
                   ID3DBlob** code, ID3DBlob** errorMsgs);

// E_INVALIDARG for bytes that are not the layer's container, E_NOINTERFACE for another id.
HRESULT D3DReflect(LPCVOID srcData, SIZE_T srcDataSize, REFIID iid, void** reflector);

// A blob of `size` zeroed bytes.
HRESULT D3DCreateBlob(SIZE_T size, ID3DBlob** blob);
