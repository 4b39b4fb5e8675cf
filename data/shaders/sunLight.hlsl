// Deferred lighting of the G-buffer into RTResult: ps_main compiled with or without
// ENABLED_SSAO (the occlusion target darkens the ambient term) and ENABLED_OMNI (the tiled
// point-light result is added). vs_main makes the full-screen quad from the vertex index
// (4 vertices, triangle strip). ps_skyCube / vs_skyCube draw the sky cube.
//
// The G-buffer's third target holds each surface's material: (specular strength, specular
// power, glow, 1). sunDir is the direction the sunlight travels (downward by day).
// Lit colour = albedo * (ambient * occlusion + sun colour * max(0, N.L) * shadow + point lights
// + glow) + sun colour * specular * shadow; where nothing was drawn (depth 1) the albedo target
// is taken as it is. The shadow comes from the first of the four cascades (near, middle, far,
// faraway) that holds the pixel: a few comparison taps, turned by the noise texture.

#include "engineConstants.hlsli"
#include "sunParams.hlsli"

Texture2D texAlbedo : register(t0);
Texture2D texNormals : register(t1);
Texture2D texSpecular : register(t2);
Texture2D<float> texDepth : register(t3);
Texture2D<float> texSSAO : register(t4);
Texture2D texLights : register(t5);
TextureCube texSky : register(t6);
SamplerState samplerLinearClamp : register(s3);

// World to shadow-map space per cascade (near, middle, far, faraway): the cascade camera's
// view-projection with y flipped, so x and y map to the map's u and v by * 0.5 + 0.5 and z
// is the depth the cascade pass wrote. An all-zero matrix marks a cascade never drawn.
cbuffer ShadowsConst : register(b5)
{
    row_major float4x4 shadowMatrices[4];
};

Texture2D texNoiseRGB : register(t9);
Texture2D<float> texShadowsNear : register(t10);
Texture2D<float> texShadowsMiddle : register(t11);
Texture2D<float> texShadowsFar : register(t12);
Texture2D<float> texShadowsFaraway : register(t13);
SamplerComparisonState samplerShadow : register(s6);

// The receiver is moved this many shadow texels along its normal, and compared this many
// texels (in depth) nearer the light, so that a lit surface does not shadow itself.
static const float shadowNormalOffset = 1.5;
static const float shadowDepthBias = 1.0;

// Four bilinear comparisons around uv, turned by spin; 1 where all of them see the light.
float shadowTaps(Texture2D<float> map, float2 uv, float depth, float2x2 spin, float texel)
{
    static const float2 taps[4] = { float2(-0.75, -0.25), float2(0.25, -0.75), float2(0.75, 0.25),
                                    float2(-0.25, 0.75) };
    float lit = 0.0;
    [unroll] for (int i = 0; i < 4; ++i)
        lit += map.SampleCmpLevelZero(samplerShadow, uv + mul(taps[i], spin) * texel, depth);
    return lit * 0.25;
}

// 1 in full sunlight, 0 in full shadow, for a world point with its normal; outside every
// cascade there is no shadow.
float sunShadow(float3 world, float3 normal, int2 pixel)
{
    uint mapWidth, mapHeight;
    texShadowsNear.GetDimensions(mapWidth, mapHeight);
    if (mapWidth == 0)
        return 1.0;
    uint noiseWidth, noiseHeight;
    texNoiseRGB.GetDimensions(noiseWidth, noiseHeight);
    float angle = 0.0;
    if (noiseWidth > 0 && noiseHeight > 0)
        angle = texNoiseRGB.Load(int3(pixel % int2(noiseWidth, noiseHeight), 0)).r * 6.2831853;
    float2x2 spin = float2x2(cos(angle), sin(angle), -sin(angle), cos(angle));
    float texel = 1.0 / float(mapWidth);

    [unroll] for (int cascade = 0; cascade < 4; ++cascade)
    {
        float4x4 toMap = shadowMatrices[cascade];
        // How far one texel of this cascade reaches in the world, and one world unit in depth.
        float worldTexel = 2.0 * texel / max(length(float3(toMap[0].x, toMap[1].x, toMap[2].x)), 1e-12);
        float depthPerUnit = length(float3(toMap[0].z, toMap[1].z, toMap[2].z));
        float4 inMap = mul(float4(world + normal * (worldTexel * shadowNormalOffset), 1.0), toMap);
        bool inside = inMap.w > 0.0 && all(abs(inMap.xy) < 1.0) && inMap.z > 0.0 && inMap.z < 1.0;
        if (!inside)
            continue;
        float2 uv = inMap.xy * 0.5 + 0.5;
        float depth = inMap.z - worldTexel * shadowDepthBias * depthPerUnit;
        if (cascade == 0)
            return shadowTaps(texShadowsNear, uv, depth, spin, texel);
        if (cascade == 1)
            return shadowTaps(texShadowsMiddle, uv, depth, spin, texel);
        if (cascade == 2)
            return shadowTaps(texShadowsFar, uv, depth, spin, texel);
        return shadowTaps(texShadowsFaraway, uv, depth, spin, texel);
    }
    return 1.0;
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

float4 ps_main(LightVertex input) : SV_Target
{
    int3 pixel = int3(input.position.xy, 0);
    float4 albedo = texAlbedo.Load(pixel);
    float depth = texDepth.Load(pixel);
    if (depth >= 1.0)
        return float4(albedo.rgb, 1.0);
    float3 normal = normalize(texNormals.Load(pixel).xyz * 2.0 - 1.0);
    float4 material = texSpecular.Load(pixel);
    float3 toSun = normalize(-sunDir.xyz);
    float sunSide = saturate(dot(normal, toSun));
    // The pixel's world point, for the direction to the eye.
    float2 ndc = float2(input.uv.x * 2.0 - 1.0, 1.0 - input.uv.y * 2.0);
    float4 world = mul(float4(ndc, depth, 1.0), g_mViewProjInv);
    float3 worldPoint = world.xyz / world.w;
    float3 toEye = normalize(CameraVector - worldPoint);
    float shadow = sunSide > 0.0 ? sunShadow(worldPoint, normal, pixel.xy) : 1.0;
    float highlight = pow(saturate(dot(normal, normalize(toSun + toEye))), max(material.y, 1.0));
    float3 specular = sunColor.rgb * (material.x * highlight * (sunSide > 0.0 ? shadow : 0.0));
    float occlusion = 1.0;
#ifdef ENABLED_SSAO
    occlusion = texSSAO.Load(pixel);
#endif
    float3 light = ambientColor.rgb * occlusion + sunColor.rgb * (sunSide * shadow) + material.z;
#ifdef ENABLED_OMNI
    light += texLights.Load(pixel).rgb;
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
