// Bloom's draws over the unit quad (positions 0..1, drawn as a 4-vertex strip): the level
// reduction, the separable blur (13 texels of the level along one axis, clamped at its
// edges) and the final combine of the frame with the four levels. The program puts the five
// BLOOM_* defines in front of this text.
Texture2D texSrc : register(t0);
Texture2D texBloom0 : register(t1);
Texture2D texBloom1 : register(t2);
Texture2D texBloom2 : register(t3);
Texture2D texBloom3 : register(t4);
SamplerState samplerPointWrap : register(s2);
SamplerState samplerLinearClamp : register(s3);

struct QuadIn
{
    float4 position : POSITION;
    float4 texcoord0 : TEXCOORD0;
};

struct BlurIn
{
    float4 position : POSITION;
    float4 texcoord0 : TEXCOORD0;
    float4 texcoord1 : TEXCOORD1;
    float4 texcoord2 : TEXCOORD2;
};

struct QuadOut
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

struct BlurOut
{
    float4 position : SV_Position;
    // The axis (x, y) and the level's size in texels (z, w).
    nointerpolation float4 axisSize : TEXCOORD0;
    // The reciprocal of the level's size.
    nointerpolation float2 rcpSize : TEXCOORD1;
};

float4 clipOf(float4 corner)
{
    return float4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}

QuadOut vs_main(QuadIn input)
{
    QuadOut output;
    output.position = clipOf(input.position);
    output.uv = input.position.xy;
    return output;
}

// The axis and the size of the level the blur reads.
BlurOut blurVertex(BlurIn input, float2 axis)
{
    uint w, h;
    texSrc.GetDimensions(w, h);
    BlurOut output;
    output.position = clipOf(input.position);
    output.axisSize = float4(axis, float(w), float(h));
    output.rcpSize = 1.0 / float2(w, h);
    return output;
}

BlurOut vs_blur_x(BlurIn input)
{
    return blurVertex(input, float2(1.0, 0.0));
}

BlurOut vs_blur_y(BlurIn input)
{
    return blurVertex(input, float2(0.0, 1.0));
}

float4 ps_downsample(QuadOut input) : SV_Target
{
    return texSrc.SampleLevel(samplerLinearClamp, input.uv, 0);
}

// The texel k texels along the axis from the pixel's own, clamped to the level: a point
// sample at its centre.
float3 blurTexel(BlurOut input, float k)
{
    const float2 size = input.axisSize.zw;
    const float2 at = clamp(input.position.xy + input.axisSize.xy * k, 0.5, size - 0.5);
    return texSrc.SampleLevel(samplerPointWrap, at * input.rcpSize, 0).rgb;
}

// Two neighbours' mean, as one linear tap between them reads it.
float3 blurPair(BlurOut input, float k)
{
    return (blurTexel(input, k) + blurTexel(input, k + 1.0)) * 0.5;
}

float4 ps_blur(BlurOut input) : SV_Target
{
    // Weights of a 13-texel kernel, each pair of texels beside the centre taken as one.
    float3 sum = blurTexel(input, 0.0) * 0.2;
    sum += (blurPair(input, -2.0) + blurPair(input, 1.0)) * 0.2;
    sum += (blurPair(input, -4.0) + blurPair(input, 3.0)) * 0.12;
    sum += (blurPair(input, -6.0) + blurPair(input, 5.0)) * 0.08;
    return float4(sum, 1.0);
}

float4 ps_combine(QuadOut input) : SV_Target
{
    // The frame is drawn at its own size: each pixel takes its own texel.
    float4 frame = texSrc.Load(int3(input.position.xy, 0));
    float3 glow = texBloom0.SampleLevel(samplerLinearClamp, input.uv, 0).rgb * BLOOM_WEIGHT_SMALL +
                  texBloom1.SampleLevel(samplerLinearClamp, input.uv, 0).rgb * BLOOM_WEIGHT_MEDIUM +
                  (texBloom2.SampleLevel(samplerLinearClamp, input.uv, 0).rgb +
                   texBloom3.SampleLevel(samplerLinearClamp, input.uv, 0).rgb) * (0.5 * BLOOM_WEIGHT_LARGE);
    return float4(frame.rgb + glow, frame.a);
}
