// The ground patches under buildings. A vertex names a vertex of the landscape's height grid
// (index = z * size + x) instead of carrying a height: the vertex shader reads the height from
// the height texture, so the patch lies on the terrain as it is now.

#include "engineConstants.hlsli"

Texture2D<float> texHeight : register(t0);
Texture2D texColor1 : register(t1);
Texture2D texColor2 : register(t2);
SamplerState samplerLinearWrap : register(s0);

struct PatchIn
{
    float2 uv : TEXCOORD0;
    uint index : BLENDINDICES0;
    float4 colour : COLOR0;
};

struct PatchOut
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float4 colour : COLOR0;
};

// Raised a little over the terrain so that the patch wins the depth test against it.
static const float patchLift = 0.02;

PatchOut vs_patch(PatchIn input)
{
    uint width, height;
    texHeight.GetDimensions(width, height);
    uint2 cell = uint2(input.index % width, input.index / width);
    float3 world = float3(cell.x, texHeight.Load(int3(cell, 0)) + patchLift, cell.y);
    PatchOut output;
    output.position = mul(float4(world, 1.0), g_mViewProj);
    output.uv = input.uv;
    output.colour = input.colour;
    return output;
}

// Construction grounds (fitted and nine-slice): the main texture, tinted by texColor1 (the
// renderer's white default), faded by the vertex alpha.
float4 ps_patch(PatchOut input) : SV_Target
{
    float4 ground = texColor2.Sample(samplerLinearWrap, input.uv) * texColor1.Sample(samplerLinearWrap, input.uv);
    return float4(ground.rgb * input.colour.rgb, ground.a * input.colour.a);
}

// Built grounds (tiled): the main texture shaded by the second one, a normal map whose
// upward part darkens the grooves.
float4 ps_patch_normal(PatchOut input) : SV_Target
{
    float4 ground = texColor2.Sample(samplerLinearWrap, input.uv);
    float3 normal = texColor1.Sample(samplerLinearWrap, input.uv).xyz * 2.0 - 1.0;
    float shade = saturate(0.5 + 0.5 * normal.z);
    return float4(ground.rgb * shade * input.colour.rgb, ground.a * input.colour.a);
}
