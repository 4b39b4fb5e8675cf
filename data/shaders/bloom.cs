// Bloom: the frame reduced to half resolution, keeping what lies above the low threshold,
// and the blurs of the levels (below).
// The program puts the five BLOOM_* defines in front of this text. One group per 16x16
// pixels of the half-resolution target, run by eight threads (on software rasterisers a group
// of eight is one vector, with no switching between parts of it at its fetches and stores).
Texture2D<float4> texSrc : register(t0);
RWTexture2D<float4> texDownsample : register(u0);
SamplerState samplerLinearClamp : register(s3);

// The texel id of level 0: the mean of the frame's 2x2 texels at 2 id, kept above the low
// threshold. (sw, sh) is the frame's size, texel its reciprocal.
float3 reducedTexel(int2 id, uint sw, uint sh, float2 texel)
{
    int2 p = min(id * 2, int2(sw, sh) - 2);
    p = max(p, int2(0, 0));
    // One bilinear fetch at the corner the four texels share is their mean.
    float3 c = texSrc.SampleLevel(samplerLinearClamp, (float2(p) + 1.0) * texel, 0).rgb;
    float luminance = dot(c, float3(0.2126, 0.7152, 0.0722));
    float keep = saturate((luminance - BLOOM_LOW_THRESOLD) /
                          max(BLOOM_HIGH_THRESOLD - BLOOM_LOW_THRESOLD, 0.0001));
    return c * keep;
}

[numthreads(8, 1, 1)]
void cs_downsampleSRGB(uint3 group : SV_GroupID, uint index : SV_GroupIndex)
{
    uint w, h, sw, sh;
    texDownsample.GetDimensions(w, h);
    texSrc.GetDimensions(sw, sh);
    const float2 texel = 1.0 / float2(sw, sh);
    for (uint i = index; i < 16 * 16; i += 8)
    {
        const uint2 id = group.xy * 16 + uint2(i % 16, i / 16);
        if (id.x >= w || id.y >= h)
            continue;
        texDownsample[id] = float4(reducedTexel(int2(id), sw, sh, texel), 1.0);
    }
}

// Values as a half-float store holds them: rounded towards zero, to ten bits past the
// leading one, or to whole steps of 2^-24 below the least normal half.
float3 asStoredHalf(float3 v)
{
    const float3 normal = asfloat(asuint(v) & ~0x1FFFu);
    const float3 subnormal = trunc(v * 16777216.0) * (1.0 / 16777216.0);
    return abs(v) < 6.103515625e-05 ? subnormal : normal;
}

// Bloom's blur of a level along one axis (cs_blur_x: rows, cs_blur_y: columns): the pixels
// and weights of the blur draw (bloom.hlsl's ps_blur), 13 texels clamped at the level's
// edges. The eight threads of a group take eight neighbouring lines side by side and each
// blurs a run of BLUR_RUN pixels along its line; the 13 texels around a pixel slide along
// in registers, so each pixel fetches one new texel.
#define BLUR_RUN 32
Texture2D<float4> texBlurSrc;
RWTexture2D<float4> texBlurDst;
SamplerState samplerPointWrap : register(s2);

// Two neighbours' mean.
float3 blurPair(float3 a, float3 b)
{
    return (a + b) * 0.5;
}

// The texel at of the level: reduced from the frame, or point-sampled at its centre.
float3 lineTexel(int2 at, bool reduce, uint sw, uint sh, float2 frameTexel, float2 rcpSize)
{
    if (reduce)
        return asStoredHalf(reducedTexel(at, sw, sh, frameTexel));
    return texBlurSrc.SampleLevel(samplerPointWrap, (float2(at) + 0.5) * rcpSize, 0).rgb;
}

// reduce: the line's texels are level 0's reduced from the frame (texSrc) here, as
// cs_downsampleSRGB stores them, instead of read from texBlurSrc.
void blurLine(uint2 group, uint thread, int2 axis, bool reduce)
{
    uint w, h;
    texBlurDst.GetDimensions(w, h);
    uint sw, sh;
    texSrc.GetDimensions(sw, sh);
    const float2 frameTexel = 1.0 / float2(sw, sh);
    const int2 size = int2(w, h);
    const float2 rcpSize = 1.0 / float2(w, h);
    // across: the line; along: the run's first pixel on it.
    const int2 across = int2(1, 1) - axis;
    const int2 lane = int2(group * (axis * BLUR_RUN + across * 8)) + across * int(thread);
    if (any(lane >= size))
        return;
    const int length = dot(size, axis);
    const int first = dot(lane, axis);
    // The texel k pixels from the run's first along the line, clamped to it, point-sampled
    // at its centre.
#define BLUR_TEXEL(k) lineTexel(lane * across + axis * clamp(first + (k), 0, length - 1), reduce, sw, sh, frameTexel, rcpSize)
    float3 t0 = BLUR_TEXEL(-6), t1 = BLUR_TEXEL(-5), t2 = BLUR_TEXEL(-4), t3 = BLUR_TEXEL(-3),
           t4 = BLUR_TEXEL(-2), t5 = BLUR_TEXEL(-1), t6 = BLUR_TEXEL(0), t7 = BLUR_TEXEL(1),
           t8 = BLUR_TEXEL(2), t9 = BLUR_TEXEL(3), t10 = BLUR_TEXEL(4), t11 = BLUR_TEXEL(5);
    for (int k = 0; k < BLUR_RUN; ++k)
    {
        const int at = first + k;
        if (at >= length)
            break;
        const float3 t12 = BLUR_TEXEL(k + 6);
        float3 sum = t6 * 0.2;
        sum += (blurPair(t4, t5) + blurPair(t7, t8)) * 0.2;
        sum += (blurPair(t2, t3) + blurPair(t9, t10)) * 0.12;
        sum += (blurPair(t0, t1) + blurPair(t11, t12)) * 0.08;
        texBlurDst[uint2(lane * across + axis * at)] = float4(sum, 1.0);
        t0 = t1; t1 = t2; t2 = t3; t3 = t4; t4 = t5; t5 = t6;
        t6 = t7; t7 = t8; t8 = t9; t9 = t10; t10 = t11; t11 = t12;
    }
#undef BLUR_TEXEL
}

[numthreads(8, 1, 1)]
void cs_blur_x(uint3 group : SV_GroupID, uint index : SV_GroupIndex)
{
    blurLine(group.xy, index, int2(1, 0), false);
}

// Level 0's row blur straight from the frame.
[numthreads(8, 1, 1)]
void cs_reduce_blur_x(uint3 group : SV_GroupID, uint index : SV_GroupIndex)
{
    blurLine(group.xy, index, int2(1, 0), true);
}

[numthreads(8, 1, 1)]
void cs_blur_y(uint3 group : SV_GroupID, uint index : SV_GroupIndex)
{
    blurLine(group.xy, index, int2(0, 1), false);
}
