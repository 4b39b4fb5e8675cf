// Coloured decals: one point per DecalVertex (nine TEXCOORD vectors: centre and size, the
// two axes on the ground, colour, texture rectangle and four free parameters). The geometry
// stage spans the quad on the ground; ps_main tints "texDiffuse" with the decal's colour.
// Compiled with GS defined for gs_main.

#include "engineConstants.hlsli"

Texture2D texDiffuse : register(t0);
SamplerState samplerLinearClamp : register(s3);

struct DecalIn
{
    float4 centre : TEXCOORD0;
    float4 axisX : TEXCOORD1;
    float4 axisY : TEXCOORD2;
    float4 colour : TEXCOORD3;
    float4 rect : TEXCOORD4;
    float4 param0 : TEXCOORD5;
    float4 param1 : TEXCOORD6;
    float4 param2 : TEXCOORD7;
    float4 param3 : TEXCOORD8;
};

struct DecalOut
{
    float4 centre : TEXCOORD0;
    float4 axisX : TEXCOORD1;
    float4 axisY : TEXCOORD2;
    float4 colour : TEXCOORD3;
    float4 rect : TEXCOORD4;
};

struct DecalPixel
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float4 colour : TEXCOORD1;
};

DecalOut vs_main(DecalIn input)
{
    DecalOut output;
    output.centre = input.centre;
    output.axisX = input.axisX;
    output.axisY = input.axisY;
    output.colour = input.colour;
    output.rect = input.rect;
    return output;
}

[maxvertexcount(4)]
void gs_main(point DecalOut input[1], inout TriangleStream<DecalPixel> stream)
{
    const float2 corners[4] = { float2(-1, -1), float2(-1, 1), float2(1, -1), float2(1, 1) };
    const float4 rect = input[0].rect;
    [unroll]
    for (int i = 0; i < 4; ++i)
    {
        const float3 world = input[0].centre.xyz + input[0].axisX.xyz * corners[i].x + input[0].axisY.xyz * corners[i].y;
        DecalPixel output;
        output.position = mul(float4(world, 1.0), g_mViewProj);
        output.uv = rect.xy + (corners[i] * 0.5 + 0.5) * rect.zw;
        output.colour = input[0].colour;
        stream.Append(output);
    }
    stream.RestartStrip();
}

float4 ps_main(DecalPixel input) : SV_Target
{
    return texDiffuse.Sample(samplerLinearClamp, input.uv) * input.colour;
}
