// The GUI's shader pair. Vertices are in GUI pixels; matrix 1 places the geometry buffer,
// matrix 0 is the view-projection of the active render target (row vectors, rows stored
// first). The colour arrives as bytes blue, green, red, alpha.
cbuffer GuiConstants : register(b1)
{
    row_major float4x4 viewProjection;
    row_major float4x4 world;
};

Texture2D texColor : register(t0);
SamplerState samplerLinearClamp : register(s3);

struct VsIn
{
    float3 position : POSITION;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD0;
};

struct PsIn
{
    float4 position : SV_Position;
    float4 colour : COLOR0;
    float2 uv : TEXCOORD0;
};

PsIn vs_main(VsIn input)
{
    PsIn output;
    output.position = mul(mul(float4(input.position, 1.0), world), viewProjection);
    output.colour = input.colour.zyxw;
    output.uv = input.uv;
    return output;
}

float4 ps_main(PsIn input) : SV_Target
{
    return texColor.Sample(samplerLinearClamp, input.uv) * input.colour;
}
