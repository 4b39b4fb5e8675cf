// Deferred lighting of the G-buffer into RTResult: ps_main compiled with or without
// ENABLED_SSAO (the occlusion target darkens the ambient term) and ENABLED_OMNI (the tiled
// point-light result is added). vs_main makes the full-screen quad from the vertex index
// (4 vertices, triangle strip). ps_skyCube / vs_skyCube draw the sky cube.
//
// The G-buffer's third target holds each surface's material: (specular strength, specular
// power, glow, 1). The direct light is the main light (sunParams.hlsli): the sun by day, the
// moon while the sun gives no light, L pointing toward it.
// Lit colour = albedo * ((ambient + sky) * occlusion + light colour * max(0, N.L) * shadow
// * (1 + caustics) + point lights + glow) + light colour * specular * shadow, sky being a
// quarter of the blurred sky cube around the normal; where nothing was drawn (depth 1) the
// albedo target is taken as it is. The shadow comes from the first of the four cascades (near,
// middle, far, faraway) that holds the pixel: a few comparison taps, turned by the noise
// texture. Ground under the water level also takes the caustics the waves focus there
// ("texCaustics", two layers drifting apart, strongest just under the surface), in the main
// light and its shadow.

#include "engineConstants.hlsli"
#include "sunParams.hlsli"
#include "shadowCascades.hlsli"

Texture2D texAlbedo : register(t0);
Texture2D texNormals : register(t1);
Texture2D texSpecular : register(t2);
Texture2D<float> texDepth : register(t3);
Texture2D<float> texSSAO : register(t4);
Texture2D texLights : register(t5);
TextureCube texSky : register(t6);
TextureCube texSkyAmbent : register(t7);
Texture2D texCaustics : register(t8);
SamplerState samplerLinearWrap : register(s0);
SamplerState samplerPointWrap : register(s2);
SamplerState samplerLinearClamp : register(s3);

// The blurred cube's level of a wide cone around the normal (2 x 2 texels a face), and its share
// in the ambient light.
static const float skyAmbentLevel = 5.0;
static const float skyAmbentShare = 0.25;

// The water's level, as the water pass has it.
static const float waterLevel = 0.0;

// The caustics' share of the direct light at a world point. Their drift repeats every 600 seconds
// by whole tiles, so the time wraps there without a jump.
float caustics(float3 p)
{
    const float below = waterLevel - p.y;
    if (below <= 0.0)
        return 0.0;
    const float seconds = float(asuint(g_EngineParam.x) % 600000u) * 0.001;
    const float2 drift = float2(0.02, 0.015) * seconds, across = float2(-0.015, -0.01) * seconds;
    const float a = texCaustics.SampleLevel(samplerLinearWrap, p.xz / 9.0 + drift, 0).r;
    const float b = texCaustics.SampleLevel(samplerLinearWrap, p.xz / 7.0 + across, 0).r;
    return 1.5 * min(a, b) * saturate(below * 2.0) * saturate(1.0 - below / 6.0);
}

struct LightVertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

LightVertex vs_main(uint id : SV_VertexID)
{
    LightVertex output;
    float2 corner = float2(id & 1, (id >> 1) & 1);
    output.position = float4(corner * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.0, 1.0);
    output.uv = corner;
    return output;
}

// The pixel's texel of a screen-sized target. A point sample at level 0 costs software
// rasterisers less than a load, which finds the level for each pixel; the interpolated uv lies
// far less than half a texel from the pixel's centre.
float4 screenTexel(Texture2D target, float2 uv)
{
    return target.SampleLevel(samplerPointWrap, uv, 0);
}

float4 ps_main(LightVertex input) : SV_Target
{
    int3 pixel = int3(input.position.xy, 0);
    float4 albedo = screenTexel(texAlbedo, input.uv);
    float depth = texDepth.SampleLevel(samplerPointWrap, input.uv, 0);
    if (depth >= 1.0)
        return float4(albedo.rgb, 1.0);
    float3 normal = normalize(screenTexel(texNormals, input.uv).xyz * 2.0 - 1.0);
    float4 material = screenTexel(texSpecular, input.uv);
    const MainLight source = mainLight();
    float lightSide = saturate(dot(normal, source.toLight));
    // The pixel's world point, for the direction to the eye.
    float2 ndc = float2(input.uv.x * 2.0 - 1.0, 1.0 - input.uv.y * 2.0);
    float4 world = mul(float4(ndc, depth, 1.0), g_mViewProjInv);
    float3 worldPoint = world.xyz / world.w;
    float3 toEye = normalize(CameraVector - worldPoint);
    float shadow = lightSide > 0.0 ? sunShadow(worldPoint, normal, pixel.xy) : 1.0;
    float highlight = pow(saturate(dot(normal, normalize(source.toLight + toEye))), max(material.y, 1.0));
    float3 specular = source.colour * (material.x * highlight * (lightSide > 0.0 ? shadow : 0.0));
    float occlusion = 1.0;
#ifdef ENABLED_SSAO
    occlusion = texSSAO.SampleLevel(samplerPointWrap, input.uv, 0);
#endif
    float3 sky = texSkyAmbent.SampleLevel(samplerLinearClamp, normal, skyAmbentLevel).rgb;
    float3 ambient = ambientColor.rgb + sky * skyAmbentShare;
    float3 direct = source.colour * (lightSide * shadow) * (1.0 + caustics(worldPoint));
    float3 light = ambient * occlusion + direct + material.z;
#ifdef ENABLED_OMNI
    light += screenTexel(texLights, input.uv).rgb;
#endif
    return float4(albedo.rgb * light + specular, 1.0);
}

struct SkyVertex
{
    float4 position : SV_Position;
    float3 direction : TEXCOORD0;
};

SkyVertex vs_skyCube(uint id : SV_VertexID)
{
    SkyVertex output;
    float2 corner = float2(id & 1, (id >> 1) & 1) * 2.0 - 1.0;
    output.position = float4(corner.x, -corner.y, 1.0, 1.0);
    output.direction = float3(corner.x, -corner.y, 1.0);
    return output;
}

float4 ps_skyCube(SkyVertex input) : SV_Target
{
    return float4(texSky.SampleLevel(samplerLinearClamp, input.direction, 0).rgb, 1.0);
}
