// Screen-space shaders without vertex input. vs_color makes one triangle that covers the
// target from the vertex index alone (draw 3 vertices, no buffers bound); ps_color fills it
// with one colour, ps_texture copies the texture bound as "texColor" over it.
Texture2D texColor : register(t0);
SamplerState samplerLinearClamp : register(s3);

struct ScreenVertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

ScreenVertex vs_color(uint id : SV_VertexID)
{
    ScreenVertex output;
    float2 corner = float2((id << 1) & 2, id & 2);
    output.position = float4(corner * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.0, 1.0);
    output.uv = corner;
    return output;
}

float4 ps_color(ScreenVertex input) : SV_Target
{
    return float4(0.0, 0.0, 0.0, 1.0);
}

float4 ps_texture(ScreenVertex input) : SV_Target
{
    return float4(texColor.Sample(samplerLinearClamp, input.uv).rgb, 1.0);
}
