// The fog: one screen quad from four vertex numbers (a triangle strip); each pixel reads the
// scene depth, finds its world point and fogs it by distance and by height above the sea.

#include "engineConstants.hlsli"

Texture2D<float> texDepth : register(t0);

static const float3 fogColour = float3(0.68, 0.74, 0.80);
// Density per world unit, and the height over which the fog thins out: a clear day's haze,
// a fifth or less over the settlement seen from the city camera.
static const float fogDensity = 0.0011;
static const float fogFalloff = 28.0;

struct FogVertex
{
    float4 position : SV_Position;
    float2 ndc : TEXCOORD0;
};

FogVertex vs_fog(uint id : SV_VertexID)
{
    float2 ndc = float2((id & 1) ? 1.0 : -1.0, (id & 2) ? -1.0 : 1.0);
    FogVertex o;
    o.position = float4(ndc, 0.0, 1.0);
    o.ndc = ndc;
    return o;
}

float4 ps_fog(FogVertex input) : SV_Target0
{
    float depth = texDepth.Load(int3(input.position.xy, 0));
    float4 world = mul(float4(input.ndc, depth, 1.0), g_mViewProjInv);
    world /= world.w;
    float dist = distance(world.xyz, CameraVector);
    // The sky (far plane) takes the fog's colour only near the horizon.
    float heightFactor = exp(-max(world.y, 0.0) / fogFalloff);
    float amount = 1.0 - exp(-dist * fogDensity * (0.35 + heightFactor));
    if (depth >= 1.0)
        amount = saturate(0.6 - normalize(world.xyz - CameraVector).y * 3.0) * 0.7;
    return float4(fogColour, saturate(amount));
}
