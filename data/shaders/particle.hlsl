// The particles of the emitters, one point each, drawn as camera-facing quads.
// Vertex: POSITION (x, y, z, size), TEXCOORD0 (age, 0, angle, lit), COLOR0 (r, g, b, a).
// vs_main passes the point on, gs_main turns it into a quad of its size turned by its
// angle, ps_mainNoZ shades it with texColor; ps_main also fades it where it comes
// close to the scene's depth in texDepth. A lit particle (smoke, dust: lit 1) takes the
// scene's light of the sky record; an unlit one (flames, icons: lit 0) glows as it is.

#include "engineConstants.hlsli"
#include "sunParams.hlsli"

SamplerState samplerLinearClamp : register(s3);
Texture2D texColor : register(t0);
Texture2D texDepth : register(t8);

struct PIn
{
    float4 position : POSITION;
    float4 params : TEXCOORD0;
    float4 colour : COLOR0;
};

struct GIn
{
    float4 position : TEXCOORD1;
    float4 params : TEXCOORD2;
    float4 colour : COLOR0;
};

struct FIn
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float viewDepth : TEXCOORD1;
    float lit : TEXCOORD2;
    float4 colour : COLOR0;
};

// The share of the main light that a sprite without a normal takes; by day the ambient
// plus this share of the sun is about 1, so smoke keeps its day colour.
static const float spriteLightShare = 0.35;

// The colour of a particle: texColor times its own colour, lit by the ambient light and a
// share of the main light as far as the particle is lit.
float4 particleColour(FIn input)
{
    const float4 colour = texColor.Sample(samplerLinearClamp, input.uv) * input.colour;
    const float3 light = max(ambientColor.rgb + mainLight().colour * spriteLightShare, 0.0);
    return float4(colour.rgb * lerp(float3(1.0, 1.0, 1.0), light, saturate(input.lit)), colour.a);
}

GIn vs_main(PIn input)
{
    GIn output;
    output.position = input.position;
    output.params = input.params;
    output.colour = input.colour;
    return output;
}

[maxvertexcount(4)]
void gs_main(point GIn input[1], inout TriangleStream<FIn> stream)
{
    const float extent = input[0].position.w * 0.5;
    if (extent <= 0.0)
        return;
    const float3 right = g_mViewInv[0].xyz;
    const float3 up = g_mViewInv[1].xyz;
    float s, c;
    sincos(input[0].params.z, s, c);
    const float3 axisX = (right * c + up * s) * extent;
    const float3 axisY = (up * c - right * s) * extent;
    const float2 corners[4] = { float2(-1, -1), float2(-1, 1), float2(1, -1), float2(1, 1) };
    [unroll]
    for (int i = 0; i < 4; ++i)
    {
        const float3 world = input[0].position.xyz + axisX * corners[i].x + axisY * corners[i].y;
        FIn output;
        output.position = mul(float4(world, 1.0), g_mViewProj);
        output.uv = float2(corners[i].x * 0.5 + 0.5, 0.5 - corners[i].y * 0.5);
        output.viewDepth = mul(float4(world, 1.0), g_mView).z;
        output.lit = input[0].params.w;
        output.colour = input[0].colour;
        stream.Append(output);
    }
    stream.RestartStrip();
}

float4 ps_mainNoZ(FIn input) : SV_Target
{
    return particleColour(input);
}

float4 ps_main(FIn input) : SV_Target
{
    float4 colour = particleColour(input);
    const float depth = texDepth.Load(int3(input.position.xy, 0)).r;
    // The scene's view distance from its depth: zNear zFar / (zFar - depth (zFar - zNear)).
    const float zNear = g_projParams.x, zFar = g_projParams.y;
    const float scene = zNear * zFar / max(zFar - depth * (zFar - zNear), 1e-6);
    colour.a *= saturate((scene - input.viewDepth) * 2.0);
    return colour;
}
