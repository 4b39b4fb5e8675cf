// The main light's four shadow cascades (near, middle, far, faraway: cast from the sun, or
// from the moon at night) as the renderer binds them for every pass it lights: the RGB noise
// at t9, the four maps as the slices of one array at t16, their matrices at b5 and the
// comparison sampler at s6. sunShadow gives 1 in full light, 0 in full shadow.
#ifndef SHADOW_CASCADES_HLSLI
#define SHADOW_CASCADES_HLSLI

// World to shadow-map space per cascade: the cascade camera's view-projection with y flipped,
// so x and y map to the map's u and v by * 0.5 + 0.5 and z is the depth the cascade pass
// wrote. An all-zero matrix marks a cascade never drawn.
cbuffer ShadowsConst : register(b5)
{
    row_major float4x4 shadowMatrices[4];
};

Texture2D texNoiseRGB : register(t9);
Texture2DArray<float> texShadowCascades : register(t16);
SamplerComparisonState samplerShadow : register(s6);

// The receiver is moved this many shadow texels along its normal, and compared this many
// texels (in depth) nearer the light, so that a lit surface does not shadow itself.
static const float shadowNormalOffset = 1.5;
static const float shadowDepthBias = 1.0;

// Four bilinear comparisons around uv in one cascade's slice, turned by spin; 1 where all of
// them see the light.
float shadowTaps(float cascade, float2 uv, float depth, float2x2 spin, float texel)
{
    static const float2 taps[4] = { float2(-0.75, -0.25), float2(0.25, -0.75), float2(0.75, 0.25),
                                    float2(-0.25, 0.75) };
    float lit = 0.0;
    [unroll] for (int i = 0; i < 4; ++i)
        lit += texShadowCascades.SampleCmpLevelZero(samplerShadow, float3(uv + mul(taps[i], spin) * texel, cascade),
                                                    depth);
    return lit * 0.25;
}

// For a world point with its normal, seen at a screen pixel (which turns the taps); the
// first cascade that holds the point decides, and outside every cascade there is no shadow.
float sunShadow(float3 world, float3 normal, int2 pixel)
{
    uint mapWidth, mapHeight, cascades;
    texShadowCascades.GetDimensions(mapWidth, mapHeight, cascades);
    if (mapWidth == 0)
        return 1.0;
    uint noiseWidth, noiseHeight;
    texNoiseRGB.GetDimensions(noiseWidth, noiseHeight);
    float angle = 0.0;
    if (noiseWidth > 0 && noiseHeight > 0)
    {
        // pixel % size in floats, exact for these magnitudes: the back end divides integers
        // one lane at a time.
        float2 size = float2(noiseWidth, noiseHeight);
        float2 at = float2(pixel);
        angle = texNoiseRGB.Load(int3(int2(at - floor((at + 0.5) / size) * size), 0)).r * 6.2831853;
    }
    float2x2 spin = float2x2(cos(angle), sin(angle), -sin(angle), cos(angle));
    float texel = 1.0 / float(mapWidth);

    // The cascade is chosen first, so the taps are fetched once, from its slice only. The
    // nearest cascade that holds the point wins; the loop runs until every pixel of a block
    // has found one, which the bound read from the map keeps the compiler from unrolling.
    float chosen = -1.0;
    float2 uv = float2(0.0, 0.0);
    float depth = 0.0;
    for (uint cascade = 0; cascade < min(cascades, 4u); ++cascade)
    {
        float4x4 toMap = shadowMatrices[cascade];
        // How far one texel of this cascade reaches in the world, and one world unit in depth.
        float worldTexel = 2.0 * texel / max(length(float3(toMap[0].x, toMap[1].x, toMap[2].x)), 1e-12);
        float depthPerUnit = length(float3(toMap[0].z, toMap[1].z, toMap[2].z));
        float4 inMap = mul(float4(world + normal * (worldTexel * shadowNormalOffset), 1.0), toMap);
        bool inside = inMap.w > 0.0 && all(abs(inMap.xy) < 1.0) && inMap.z > 0.0 && inMap.z < 1.0;
        if (inside)
        {
            chosen = float(cascade);
            uv = inMap.xy * 0.5 + 0.5;
            depth = inMap.z - worldTexel * shadowDepthBias * depthPerUnit;
            break;
        }
    }
    if (chosen < 0.0)
        return 1.0;
    return shadowTaps(chosen, uv, depth, spin, texel);
}

#endif
