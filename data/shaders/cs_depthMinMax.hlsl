// Tiled point lights: one group per 16x16 tile finds the tile's depth range, culls the
// lights of texLights against it and writes each pixel's summed point light. The program
// puts LIGHTS_TEX_SIZE in front of this text.
//
// texLights: light i in texels 2i (position, radius) and 2i + 1 (colour, radius), row by row.
//
// A group is eight threads, each taking every eighth pixel of the tile: on software
// rasterisers eight threads are one vector, so the tile's bounds are worked out once and the
// barriers do not switch between parts of the group. The culled lights are marked in a bit
// set and listed in the order of their index, at most MAX_TILE_LIGHTS of them. The loops that
// take at least one turn test at their end: a software rasteriser runs a loop's body until its
// test has failed for every thread, so a test in front would run it once more.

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
#define THREADS 8
#define MAX_LIGHTS 2048
#define MAX_TILE_LIGHTS 256

groupshared uint tileMinDepth;
groupshared uint tileMaxDepth;
groupshared uint tileLightCount;
groupshared uint tileMarks[MAX_LIGHTS / 32];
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

// What the light at place (position, radius) with its colour gives a point with its normal.
float3 lightOn(float4 place, float3 colour, float3 position, float3 normal)
{
    float3 toLight = place.xyz - position;
    float distance = length(toLight);
    float falloff = saturate(1.0 - distance / max(place.w, 0.0001));
    return colour * falloff * falloff * saturate(dot(normal, toLight / max(distance, 0.0001)));
}

[numthreads(THREADS, 1, 1)]
void cs_main(uint3 group : SV_GroupID, uint index : SV_GroupIndex)
{
    uint width, height;
    texRenderResult.GetDimensions(width, height);
    const uint2 first = group.xy * TILE;
    if (index == 0)
    {
        tileMinDepth = 0x7F7FFFFF;
        tileMaxDepth = 0;
    }
    // The thread's share of the depth range first, then the group's.
    uint lowest = 0x7F7FFFFF, highest = 0;
    uint spot = index;
    do
    {
        const uint2 pixel = first + uint2(spot % TILE, spot / TILE);
        if (pixel.x < width && pixel.y < height)
        {
            // Non-negative floats order like their bits.
            const uint bits = asuint(texSceneDepth.Load(int3(pixel, 0)));
            lowest = min(lowest, bits);
            highest = max(highest, bits);
        }
        spot += THREADS;
    } while (spot < TILE * TILE);
    GroupMemoryBarrierWithGroupSync();
    InterlockedMin(tileMinDepth, lowest);
    InterlockedMax(tileMaxDepth, highest);
    GroupMemoryBarrierWithGroupSync();

    // The tile's world-space bounds, from its corners at both ends of its depth range.
    const float2 size = float2(width, height);
    const float minDepth = asfloat(tileMinDepth), maxDepth = asfloat(tileMaxDepth);
    const uint2 last = min(first + TILE - 1, uint2(width, height) - 1);
    float3 lower = worldPosition(first, minDepth, size), upper = lower;
    [unroll] for (uint c = 0; c < 8; ++c)
    {
        uint2 corner = uint2((c & 1) ? last.x : first.x, (c & 2) ? last.y : first.y);
        float3 p = worldPosition(corner, (c & 4) ? maxDepth : minDepth, size);
        lower = min(lower, p);
        upper = max(upper, p);
    }
    // Each thread marks whole words of 32 lights, so that no two threads write one word.
    const uint lights = min(lightCount, MAX_LIGHTS);
    for (uint w = index; w < (lights + 31) / 32; w += THREADS)
    {
        uint marks = 0;
        for (uint b = 0; b < 32; ++b)
        {
            const uint i = w * 32 + b;
            float4 light = lightTexel(2 * i);
            float3 nearest = clamp(light.xyz, lower, upper);
            float3 d = nearest - light.xyz;
            if (i < lights && dot(d, d) <= light.w * light.w)
                marks |= 1u << b;
        }
        tileMarks[w] = marks;
    }
    GroupMemoryBarrierWithGroupSync();

    if (index == 0)
    {
        uint count = 0;
        for (uint w = 0; w < (lights + 31) / 32 && count < MAX_TILE_LIGHTS; ++w)
        {
            uint marks = tileMarks[w];
            while (marks != 0 && count < MAX_TILE_LIGHTS)
            {
                const uint bit = firstbitlow(marks);
                marks &= marks - 1;
                tileLights[count++] = w * 32 + bit;
            }
        }
        tileLightCount = count;
        texMinMax[group.xy] = float2(minDepth, maxDepth);
        texCullResult[group.xy] = count;
    }
    GroupMemoryBarrierWithGroupSync();

    // Four pixels at a time, so that each light is fetched once for the four of them.
    const uint count = tileLightCount;
    uint q = index;
    do
    {
        uint2 pixel[4];
        bool lit[4];
        float3 position[4], normal[4], total[4];
        [unroll] for (uint k = 0; k < 4; ++k)
        {
            const uint p = q + k * THREADS;
            pixel[k] = first + uint2(p % TILE, p / TILE);
            const bool inside = pixel[k].x < width && pixel[k].y < height;
            const float depth = inside ? texSceneDepth.Load(int3(pixel[k], 0)) : 1.0;
            lit[k] = depth < 1.0;
            position[k] = worldPosition(pixel[k], depth, size);
            const float3 encoded = lit[k] ? texNormals.Load(int3(pixel[k], 0)).xyz : 1.0;
            normal[k] = normalize(encoded * 2.0 - 1.0);
            total[k] = 0.0;
        }
        if ((lit[0] || lit[1] || lit[2] || lit[3]) && count > 0)
        {
            uint j = 0;
            do
            {
                uint light = tileLights[j];
                float4 place = lightTexel(2 * light);
                float3 colour = lightTexel(2 * light + 1).rgb;
                [unroll] for (uint k = 0; k < 4; ++k)
                    total[k] += lightOn(place, colour, position[k], normal[k]);
                ++j;
            } while (j < count);
        }
        [unroll] for (uint k = 0; k < 4; ++k)
            if (pixel[k].x < width && pixel[k].y < height)
                texRenderResult[pixel[k]] = (lit[k] ? total[k] : 0.0) * lightIntensity;
        q += 4 * THREADS;
    } while (q < TILE * TILE);
}
