// Screen-space shaders without vertex input. vs_color makes one triangle that covers the
// target from the vertex index alone (draw 3 vertices, no buffers bound); ps_color fills it
// with white (the selection mask's "selected"), ps_texture copies the texture bound as "texColor" over it.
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
    return float4(1.0, 1.0, 1.0, 1.0);
}

float4 ps_texture(ScreenVertex input) : SV_Target
{
    return float4(texColor.Sample(samplerLinearClamp, input.uv).rgb, 1.0);
}

// Overlays: world-space triangles (OverlayVertex) seen through the camera of constant slot
// 0, their texture "texColor" tinted by the vertex colour.
#include "engineConstants.hlsli"

Texture2D texOutline : register(t1);
Texture2D texImage : register(t2);

struct OverlayIn
{
    float3 position : POSITION;
    float4 colour : COLOR;
    float2 uv : TEXCOORD0;
};

struct OverlayOut
{
    float4 position : SV_Position;
    float4 colour : COLOR;
    float2 uv : TEXCOORD0;
};

OverlayOut vs_textured(OverlayIn input)
{
    OverlayOut output;
    output.position = mul(float4(input.position, 1.0), g_mViewProj);
    output.colour = input.colour;
    output.uv = input.uv;
    return output;
}

float4 ps_textured(OverlayOut input) : SV_Target
{
    return texColor.Sample(samplerLinearClamp, input.uv) * input.colour;
}

// The finished image with the selection outline laid over it: the one-channel mask holds 1
// where the selected object is; its edge, two texels wide outside the object, is drawn.
static const float3 outlineColour = float3(1.0, 0.85, 0.3);

float4 ps_outline(ScreenVertex input) : SV_Target
{
    float width, height;
    texOutline.GetDimensions(width, height);
    float2 step = 2.0 / float2(width, height);
    float inside = texOutline.Sample(samplerLinearClamp, input.uv).r;
    float around = 0.0;
    around = max(around, texOutline.Sample(samplerLinearClamp, input.uv + float2(step.x, 0.0)).r);
    around = max(around, texOutline.Sample(samplerLinearClamp, input.uv - float2(step.x, 0.0)).r);
    around = max(around, texOutline.Sample(samplerLinearClamp, input.uv + float2(0.0, step.y)).r);
    around = max(around, texOutline.Sample(samplerLinearClamp, input.uv - float2(0.0, step.y)).r);
    float edge = saturate(around - inside);
    float3 image = texImage.Sample(samplerLinearClamp, input.uv).rgb;
    return float4(lerp(image, outlineColour, edge), 1.0);
}
