// Depth of field in three compute entries. The program puts TILE_SIZE_X and TILE_SIZE_Y
// (the tile of pixels a thread group covers) in front of this text, and NO_NEAR_BLUR for the
// compose variant that keeps the near layer sharp.
//
// Depth is the view's 24-bit depth; it is made linear with the near plane 0.5 and the far
// plane 1000. A layer texel holds the colour and, in alpha, how much it is out of focus.
//
// Single texels are read with the point sampler at their centres rather than with loads: a
// load finds its level for each thread on software rasterisers, a sample at level 0 once.

cbuffer DOFConstants : register(b0)
{
    uint width;
    uint height;
    uint groupsX;
    uint groupsY;
    float focusDistance;
};

Texture2D<float4> srvColor : register(t0);
Texture2D<float> srvDepth : register(t1);
Texture2D<float4> srvNear : register(t2);
Texture2D<float4> srvFar : register(t3);
RWTexture2D<float4> uavNear : register(u0);
RWTexture2D<float4> uavFar : register(u1);
RWTexture2D<float4> uavBlur : register(u2);
SamplerState samplerPointWrap : register(s2);
SamplerState samplerLinearClamp : register(s3);

// The texel at integer position texel of a texture whose size has the reciprocal rcpSize.
#define TEXEL_AT(source, texel, rcpSize) source.SampleLevel(samplerPointWrap, (float2(texel) + 0.5) * (rcpSize), 0)

float linearDepth(float d)
{
    return 1.0 / (d * -1.999 + 2.0);
}

float outOfFocus(float z)
{
    return saturate(abs(z - focusDistance) / max(focusDistance, 1.0));
}

[numthreads(TILE_SIZE_X, TILE_SIZE_Y, 1)]
void cs_extract(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= width || id.y >= height)
        return;
    int2 full = int2(id.xy) * 2;
    // One bilinear fetch at the corner the four texels share is their mean.
    uint fullWidth, fullHeight;
    srvColor.GetDimensions(fullWidth, fullHeight);
    float4 c = srvColor.SampleLevel(samplerLinearClamp, (float2(full) + 1.0) / float2(fullWidth, fullHeight), 0);
    float z = linearDepth(TEXEL_AT(srvDepth, full, 1.0 / float2(fullWidth, fullHeight)));
    float blur = outOfFocus(z);
    uavNear[id.xy] = z < focusDistance ? float4(c.rgb, blur) : float4(c.rgb, 0.0);
    uavFar[id.xy] = z >= focusDistance ? float4(c.rgb, blur) : float4(c.rgb, 0.0);
}

// The 3 x 3 box: a thread blurs a block of BLUR_COLUMNS x BLUR_RUN texels of its tile, going
// down it row by row and keeping the sums of three neighbouring texels of the rows above and
// below, so that each step loads one row of BLUR_COLUMNS + 2 texels.
#define BLUR_COLUMNS 4
#define BLUR_RUN 16
// So a group is eight threads, one vector on software rasterisers, each going down the whole
// height of the tile: two rows of texels are loaded for the block's start rather than four.

// The sums of three neighbouring texels around each of the block's columns in one row (as
// fields, not an array: software rasterisers keep arrays in memory).
struct RowSums
{
    float4 s0, s1, s2, s3;
};

float4 clampedTexel(int x, int y, int2 size, float2 rcpSize)
{
    return TEXEL_AT(srvColor, clamp(int2(x, y), int2(0, 0), size - 1), rcpSize);
}

RowSums rowSums(int2 first, int2 size, float2 rcpSize)
{
    float4 t0 = clampedTexel(first.x - 1, first.y, size, rcpSize);
    float4 t1 = clampedTexel(first.x, first.y, size, rcpSize);
    float4 t2 = clampedTexel(first.x + 1, first.y, size, rcpSize);
    float4 t3 = clampedTexel(first.x + 2, first.y, size, rcpSize);
    float4 t4 = clampedTexel(first.x + 3, first.y, size, rcpSize);
    float4 t5 = clampedTexel(first.x + 4, first.y, size, rcpSize);
    RowSums r;
    r.s0 = t0 + t1 + t2;
    r.s1 = t1 + t2 + t3;
    r.s2 = t2 + t3 + t4;
    r.s3 = t3 + t4 + t5;
    return r;
}

[numthreads(TILE_SIZE_X / BLUR_COLUMNS, TILE_SIZE_Y / BLUR_RUN, 1)]
void cs_blur(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID)
{
    uint w, h;
    uavBlur.GetDimensions(w, h);
    int2 size = int2(w, h);
    float2 rcpSize = 1.0 / float2(size);
    int2 first = int2(group.xy) * int2(TILE_SIZE_X, TILE_SIZE_Y) + int2(thread.xy) * int2(BLUR_COLUMNS, BLUR_RUN);
    if (first.x >= size.x)
        return;
    RowSums above = rowSums(first + int2(0, -1), size, rcpSize), middle = rowSums(first, size, rcpSize);
    [unroll] for (int k = 0; k < BLUR_RUN; ++k)
    {
        int2 row = first + int2(0, k);
        RowSums below = rowSums(row + int2(0, 1), size, rcpSize);
        if (row.y < size.y)
        {
            uavBlur[row] = (above.s0 + middle.s0 + below.s0) / 9.0;
            if (row.x + 1 < size.x)
                uavBlur[row + int2(1, 0)] = (above.s1 + middle.s1 + below.s1) / 9.0;
            if (row.x + 2 < size.x)
                uavBlur[row + int2(2, 0)] = (above.s2 + middle.s2 + below.s2) / 9.0;
            if (row.x + 3 < size.x)
                uavBlur[row + int2(3, 0)] = (above.s3 + middle.s3 + below.s3) / 9.0;
        }
        above = middle;
        middle = below;
    }
}

// A thread composes a 2 x 2 block of its tile: the four pixels share their texel of the
// half-resolution layers.
[numthreads(TILE_SIZE_X / 2, TILE_SIZE_Y / 2, 1)]
void cs_compose(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID)
{
    int2 block = int2(group.xy) * int2(TILE_SIZE_X, TILE_SIZE_Y) + int2(thread.xy) * 2;
    if (block.x >= int(width) || block.y >= int(height))
        return;
    int2 halfSize = int2(max(width / 2, 1u), max(height / 2, 1u));
    int2 halfPixel = min(block / 2, halfSize - 1);
    float2 rcpHalf = 1.0 / float2(halfSize), rcpFull = 1.0 / float2(width, height);
    float4 farLayer = TEXEL_AT(srvFar, halfPixel, rcpHalf);
#ifndef NO_NEAR_BLUR
    float4 nearLayer = TEXEL_AT(srvNear, halfPixel, rcpHalf);
#endif
    // The block's four depths in one gather at the corner they share (w, z: top left and
    // right; x, y: bottom left and right); what it fetches outside the view belongs to pixels
    // that are not written.
    float4 depths = srvDepth.Gather(samplerLinearClamp, (float2(block) + 1.0) / float2(width, height));
    float blockDepth[4] = {depths.w, depths.z, depths.x, depths.y};
    [unroll] for (int i = 0; i < 4; ++i)
    {
        int2 pixel = block + int2(i & 1, i >> 1);
        if (pixel.x < int(width) && pixel.y < int(height))
        {
            float4 sharp = TEXEL_AT(srvColor, pixel, rcpFull);
            float z = linearDepth(blockDepth[i]);
            float3 result = z >= focusDistance ? lerp(sharp.rgb, farLayer.rgb, outOfFocus(z)) : sharp.rgb;
#ifndef NO_NEAR_BLUR
            result = lerp(result, nearLayer.rgb, saturate(nearLayer.a));
#endif
            uavNear[pixel] = float4(result, sharp.a);
        }
    }
}
