// Bloom: the frame reduced to half resolution, keeping what lies above the low threshold.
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
