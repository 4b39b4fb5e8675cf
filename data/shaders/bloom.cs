// Bloom: the frame reduced to half resolution, keeping what lies above the low threshold,
// and the blurs of the levels (below).
// The program puts the five BLOOM_* defines in front of this text. One group per 16x16
// pixels of the half-resolution target, run by eight threads (on software rasterisers a group
// of eight is one vector, with no switching between parts of it at its fetches and stores).
Texture2D<float4> texSrc : register(t0);
RWTexture2D<float4> texDownsample : register(u0);
SamplerState samplerLinearClamp : register(s3);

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
        int2 p = min(int2(id) * 2, int2(sw, sh) - 2);
        p = max(p, int2(0, 0));
        // One bilinear fetch at the corner the four texels share is their mean.
        float3 c = texSrc.SampleLevel(samplerLinearClamp, (float2(p) + 1.0) * texel, 0).rgb;
        float luminance = dot(c, float3(0.2126, 0.7152, 0.0722));
        float keep = saturate((luminance - BLOOM_LOW_THRESOLD) /
                              max(BLOOM_HIGH_THRESOLD - BLOOM_LOW_THRESOLD, 0.0001));
        texDownsample[id] = float4(c * keep, 1.0);
    }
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

void blurLine(uint2 group, uint thread, int2 axis)
{
    uint w, h;
    texBlurSrc.GetDimensions(w, h);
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
#define BLUR_TEXEL(k) texBlurSrc.SampleLevel(samplerPointWrap, (float2(lane * across + axis * clamp(first + (k), 0, length - 1)) + 0.5) * rcpSize, 0).rgb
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
    blurLine(group.xy, index, int2(1, 0));
}

[numthreads(8, 1, 1)]
void cs_blur_y(uint3 group : SV_GroupID, uint index : SV_GroupIndex)
{
    blurLine(group.xy, index, int2(0, 1));
}
