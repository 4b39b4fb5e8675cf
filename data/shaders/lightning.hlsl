// The lightning bolt: triangles of 32-byte vertices (POSITION world position and width,
// TEXCOORD texture coordinates and brightness) written by the game's lightning object. The
// geometry stage passes each triangle on; ps_main shades it with "texColor", fading with the
// strike's progress in lightningParams.x (slot 5). Compiled with GS defined for gs_main.

#include "engineConstants.hlsli"

cbuffer LightningConst : register(b5)
{
    float4 lightningParams;
};

Texture2D texColor : register(t0);
SamplerState samplerLinearClamp : register(s3);

struct BoltIn
{
    float4 position : POSITION;
    float4 uv : TEXCOORD0;
};

struct BoltOut
{
    float4 position : SV_Position;
    float4 uv : TEXCOORD0;
};

BoltOut vs_main(BoltIn input)
{
    BoltOut output;
    output.position = mul(float4(input.position.xyz, 1.0), g_mViewProj);
    output.uv = input.uv;
    return output;
}

[maxvertexcount(3)]
void gs_main(triangle BoltOut input[3], inout TriangleStream<BoltOut> stream)
{
    [unroll]
    for (int i = 0; i < 3; ++i)
        stream.Append(input[i]);
    stream.RestartStrip();
}

float4 ps_main(BoltOut input) : SV_Target
{
    const float fade = saturate(1.0 - lightningParams.x);
    const float4 colour = texColor.Sample(samplerLinearClamp, input.uv.xy);
    return float4(colour.rgb * (1.0 + input.uv.z), colour.a * fade);
}
