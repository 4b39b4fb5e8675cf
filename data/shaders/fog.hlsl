// The fog: one screen quad from four vertex numbers (a triangle strip); each pixel reads the
// scene depth, finds its world point and fogs it by distance and by height above the sea.
// The scripts' sky record gives the fog's colour towards the sun and away from it, and
// fogParams = (density per world unit, height over which the fog thins out, largest share of
// the sky near the horizon, unused). A record whose density is not above 0 takes the clear
// day's values below.

#include "engineConstants.hlsli"
#include "sunParams.hlsli"

Texture2D<float> texDepth : register(t0);

static const float3 dayFogColour = float3(0.68, 0.74, 0.80);
// A clear day's haze: a fifth or less over the settlement seen from the city camera.
static const float4 dayFogParams = float4(0.0011, 28.0, 0.7, 0.0);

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

// The fog's colour seen along a view direction: the sun's side colour the nearer the view
// turns to the sun (sunDir is the direction the sunlight travels).
float3 fogColourAlong(float3 view)
{
    if (!(fogParams.x > 0.0))
        return dayFogColour;
    float towardSun = saturate(dot(view, -normalize(sunDir.xyz + float3(0.0, 1e-6, 0.0))) * 0.5 + 0.5);
    return lerp(fogColorOppositeSun.rgb, fogColorSun.rgb, towardSun * towardSun);
}

float4 ps_fog(FogVertex input) : SV_Target0
{
    float4 params = fogParams.x > 0.0 ? fogParams : dayFogParams;
    float depth = texDepth.Load(int3(input.position.xy, 0));
    float4 world = mul(float4(input.ndc, depth, 1.0), g_mViewProjInv);
    world /= world.w;
    float3 view = normalize(world.xyz - CameraVector);
    // No ground wrote the depth past the land's edge: a view down from above meets the open sea
    // (the water plane at height 0), fogged as the sea inside the edge.
    bool openSea = depth >= 1.0 && view.y < 0.0 && CameraVector.y > 0.0;
    if (openSea)
        world.xyz = CameraVector + view * (CameraVector.y / -view.y);
    float dist = distance(world.xyz, CameraVector);
    float heightFactor = exp(-max(world.y, 0.0) / max(params.y, 1e-3));
    float amount = 1.0 - exp(-dist * params.x * (0.35 + heightFactor));
    // The sky (far plane) takes the fog's colour only near the horizon.
    if (depth >= 1.0 && !openSea)
        amount = saturate(0.6 - view.y * 3.0) * params.z;
    return float4(fogColourAlong(view), saturate(amount));
}
