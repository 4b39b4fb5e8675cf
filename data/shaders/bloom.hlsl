// Bloom's draws over the unit quad (positions 0..1, drawn as a 4-vertex strip): the level
// reduction, the separable blur (offsets of 1.5, 3.5 and 5.5 texels of the level, taken
// from "texSrc" in the vertex stage) and the final combine of the frame with the four
// levels. The program puts the five BLOOM_* defines in front of this text.
Texture2D texSrc : register(t0);
Texture2D texBloom0 : register(t1);
Texture2D texBloom1 : register(t2);
Texture2D texBloom2 : register(t3);
Texture2D texBloom3 : register(t4);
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
    float2 uv : TEXCOORD0;
    float4 taps0 : TEXCOORD1;
    float4 taps1 : TEXCOORD2;
    float4 taps2 : TEXCOORD3;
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

// Taps on both sides along one axis, in the level's own texels.
BlurOut blurVertex(BlurIn input, float2 axis)
{
    uint w, h;
    texSrc.GetDimensions(w, h);
    float2 texel = axis / float2(w, h);
    BlurOut output;
    output.position = clipOf(input.position);
    output.uv = input.position.xy;
    output.taps0 = float4(output.uv - 1.5 * texel, output.uv + 1.5 * texel);
    output.taps1 = float4(output.uv - 3.5 * texel, output.uv + 3.5 * texel);
    output.taps2 = float4(output.uv - 5.5 * texel, output.uv + 5.5 * texel);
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

float4 ps_blur(BlurOut input) : SV_Target
{
    // Each linear tap between two texels stands for both: weights of a 13-texel kernel.
    float3 sum = texSrc.SampleLevel(samplerLinearClamp, input.uv, 0).rgb * 0.2;
    sum += (texSrc.SampleLevel(samplerLinearClamp, input.taps0.xy, 0).rgb +
            texSrc.SampleLevel(samplerLinearClamp, input.taps0.zw, 0).rgb) * 0.2;
    sum += (texSrc.SampleLevel(samplerLinearClamp, input.taps1.xy, 0).rgb +
            texSrc.SampleLevel(samplerLinearClamp, input.taps1.zw, 0).rgb) * 0.12;
    sum += (texSrc.SampleLevel(samplerLinearClamp, input.taps2.xy, 0).rgb +
            texSrc.SampleLevel(samplerLinearClamp, input.taps2.zw, 0).rgb) * 0.08;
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
