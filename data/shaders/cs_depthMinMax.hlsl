// Tiled point lights: one group per 16x16 tile finds the tile's depth range, culls the
// lights of texLights against it and writes each pixel's summed point light. The program
// puts LIGHTS_TEX_SIZE in front of this text.
//
// texLights: light i in texels 2i (position, radius) and 2i + 1 (colour, radius), row by row.

#include "engineConstants.hlsli"

cbuffer LightCullConstants : register(b5)
{
    uint lightCount;
    float lightIntensity;
};

Texture2D<float> texSceneDepth : register(t0);
Texture2D<float4> texLights : register(t1);
Texture2D<float4> texNormals : register(t2);
Texture2D<float4> texAlbedo : register(t3);
RWTexture2D<float2> texMinMax : register(u0);
RWTexture2D<uint> texCullResult : register(u1);
RWTexture2D<float3> texRenderResult : register(u2);

#define TILE 16
#define MAX_TILE_LIGHTS 256

groupshared uint tileMinDepth;
groupshared uint tileMaxDepth;
groupshared uint tileLightCount;
groupshared uint tileLights[MAX_TILE_LIGHTS];

float4 lightTexel(uint k)
{
    return texLights.Load(int3(k % LIGHTS_TEX_SIZE, k / LIGHTS_TEX_SIZE, 0));
}

float3 worldPosition(uint2 pixel, float depth, float2 size)
{
    float2 uv = (float2(pixel) + 0.5) / size;
    float4 p = mul(float4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, depth, 1.0), g_mViewProjInv);
    return p.xyz / p.w;
}

[numthreads(TILE, TILE, 1)]
void cs_main(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID, uint index : SV_GroupIndex)
{
    uint width, height;
    texRenderResult.GetDimensions(width, height);
    if (index == 0)
    {
        tileMinDepth = 0x7F7FFFFF;
        tileMaxDepth = 0;
        tileLightCount = 0;
    }
    GroupMemoryBarrierWithGroupSync();

    uint2 pixel = group.xy * TILE + thread.xy;
    bool inside = pixel.x < width && pixel.y < height;
    float depth = inside ? texSceneDepth.Load(int3(pixel, 0)) : 1.0;
    if (inside)
    {
        // Non-negative floats order like their bits.
        InterlockedMin(tileMinDepth, asuint(depth));
        InterlockedMax(tileMaxDepth, asuint(depth));
    }
    GroupMemoryBarrierWithGroupSync();

    // The tile's world-space bounds, from its corners at both ends of its depth range.
    float2 size = float2(width, height);
    float minDepth = asfloat(tileMinDepth), maxDepth = asfloat(tileMaxDepth);
    uint2 first = group.xy * TILE, last = min(first + TILE - 1, uint2(width, height) - 1);
    float3 lower = worldPosition(first, minDepth, size), upper = lower;
    [unroll] for (uint c = 0; c < 8; ++c)
    {
        uint2 corner = uint2((c & 1) ? last.x : first.x, (c & 2) ? last.y : first.y);
        float3 p = worldPosition(corner, (c & 4) ? maxDepth : minDepth, size);
        lower = min(lower, p);
        upper = max(upper, p);
    }
    for (uint i = index; i < lightCount; i += TILE * TILE)
    {
        float4 light = lightTexel(2 * i);
        float3 nearest = clamp(light.xyz, lower, upper);
        float3 d = nearest - light.xyz;
        if (dot(d, d) <= light.w * light.w)
        {
            uint slot;
            InterlockedAdd(tileLightCount, 1, slot);
            if (slot < MAX_TILE_LIGHTS)
                tileLights[slot] = i;
        }
    }
    GroupMemoryBarrierWithGroupSync();

    uint count = min(tileLightCount, MAX_TILE_LIGHTS);
    if (index == 0)
    {
        texMinMax[group.xy] = float2(minDepth, maxDepth);
        texCullResult[group.xy] = count;
    }
    if (!inside)
        return;
    float3 total = 0.0;
    if (depth < 1.0)
    {
        float3 position = worldPosition(pixel, depth, size);
        float3 normal = normalize(texNormals.Load(int3(pixel, 0)).xyz * 2.0 - 1.0);
        for (uint j = 0; j < count; ++j)
        {
            uint light = tileLights[j];
            float4 place = lightTexel(2 * light);
            float3 colour = lightTexel(2 * light + 1).rgb;
            float3 toLight = place.xyz - position;
            float distance = length(toLight);
            float falloff = saturate(1.0 - distance / max(place.w, 0.0001));
            total += colour * falloff * falloff * saturate(dot(normal, toLight / max(distance, 0.0001)));
        }
    }
    texRenderResult[pixel] = total * lightIntensity;
}
