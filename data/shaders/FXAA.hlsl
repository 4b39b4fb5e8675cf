// Fast approximate anti-aliasing over the finished image. The program puts
// "#define FXAA_PRESET n" (0 to 5) in front of this text; higher presets search farther along
// an edge and treat fainter contrasts as edges.

cbuffer cbFxaa : register(b0)
{
    float4 rcpFrame; // 1 / width, 1 / height
};

Texture2D inputTexture : register(t0);
SamplerState anisotropicSampler : register(s0);
SamplerState samplerPointWrap : register(s2);
SamplerState samplerLinearClamp : register(s3);

#ifndef FXAA_PRESET
#define FXAA_PRESET 0
#endif
#define FXAA_SPAN_MAX (2.0 + 1.2 * FXAA_PRESET)
#define FXAA_EDGE_THRESHOLD (1.0 / (4.0 + 2.4 * FXAA_PRESET))
#define FXAA_EDGE_THRESHOLD_MIN (1.0 / 32.0)
#define FXAA_REDUCE_MUL (1.0 / 8.0)
#define FXAA_REDUCE_MIN (1.0 / 128.0)

struct FxaaVertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

FxaaVertex FxaaVS(uint id : SV_VertexID)
{
    FxaaVertex output;
    float2 corner = float2(id & 1, (id >> 1) & 1);
    output.position = float4(corner * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.0, 1.0);
    output.uv = corner;
    return output;
}

// The image is read at its top level with explicit positions only, so no derivatives and no
// anisotropy come into it: single texels through the device's point sampler (slot 2) at
// their centres, clamped to the edge texels, and plain bilinear filtering with clamped edges
// through its linear-clamp sampler (slot 3). (Software rasterisers run every branch of a
// shader; an anisotropic sample costs them as much as the rest of the pass, and a texel load
// more than a point sample at level 0. The sampler stays declared for the program's binding.)
float4 load(int2 texel)
{
    float2 at = clamp((float2(texel) + 0.5) * rcpFrame.xy, 0.5 * rcpFrame.xy, 1.0 - 0.5 * rcpFrame.xy);
    return inputTexture.SampleLevel(samplerPointWrap, at, 0);
}

float3 fetch(float2 uv)
{
    return inputTexture.SampleLevel(samplerLinearClamp, uv, 0).rgb;
}

float luma(float3 c)
{
    return dot(c, float3(0.299, 0.587, 0.114));
}

float4 FxaaPS(FxaaVertex input) : SV_Target
{
    float2 px = rcpFrame.xy;
    float2 uv = input.uv;
    // The centre and its diagonal neighbours lie on texel centres.
    int2 pixel = int2(input.position.xy);
    float4 centre = load(pixel);
    float lumaM = luma(centre.rgb);
    float lumaNW = luma(load(pixel + int2(-1, -1)).rgb);
    float lumaNE = luma(load(pixel + int2(1, -1)).rgb);
    float lumaSW = luma(load(pixel + int2(-1, 1)).rgb);
    float lumaSE = luma(load(pixel + int2(1, 1)).rgb);
    float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
    float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
    if (lumaMax - lumaMin < max(FXAA_EDGE_THRESHOLD_MIN, lumaMax * FXAA_EDGE_THRESHOLD))
        return centre;

    float2 dir = float2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
    float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * 0.25 * FXAA_REDUCE_MUL, FXAA_REDUCE_MIN);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, -FXAA_SPAN_MAX, FXAA_SPAN_MAX) * px;

    float3 narrow = 0.5 * (fetch(uv + dir * (1.0 / 3.0 - 0.5)) + fetch(uv + dir * (2.0 / 3.0 - 0.5)));
    float3 wide = narrow * 0.5 + 0.25 * (fetch(uv - dir * 0.5) + fetch(uv + dir * 0.5));
    float lumaWide = luma(wide);
    float3 result = (lumaWide < lumaMin || lumaWide > lumaMax) ? narrow : wide;
    return float4(result, centre.a);
}
