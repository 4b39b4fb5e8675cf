// The camera constant buffer that the render device fills for every camera and binds at
// slot b0 of all six stages: 40 rows of four floats. Rows 24-27 are not written.
#ifndef ENGINE_CONSTANTS_HLSLI
#define ENGINE_CONSTANTS_HLSLI

cbuffer EngineConstants : register(b0)
{
    row_major float4x4 g_mViewProj;    // rows 0-3
    row_major float4x4 g_mViewProjInv; // rows 4-7
    row_major float4x4 g_mProj;        // rows 8-11
    row_major float4x4 g_mProjInv;     // rows 12-15
    row_major float4x4 g_mView;        // rows 16-19
    row_major float4x4 g_mViewInv;     // rows 20-23
    float4 g_currMaterialParams;       // row 24
    float4 g_reserved[3];              // rows 25-27
    float4 g_frustumPlanes[6];         // rows 28-33: left, right, top, bottom, near, far
    float3 CameraVector;               // row 34: the eye
    float g_eyePad;
    float4 g_projParams;               // row 35: near, far, aspect, 0
    float4 g_EngineParam;              // row 36: x = application time in ms (asuint)
    float4 g_EngineParam1;             // row 37: render-target width, height
    float4 g_EngineParam2;             // row 38: xyz the unit direction toward the sun
    float4 g_EngineParam3;             // row 39: free for the callers
};

#endif
