// Markers laid on the scene: one point per DecalVertex (nine TEXCOORD vectors: rows 0-3 of the
// marker's world matrix, rows 4-7 of its inverse, the ninth unused). Each marker is the box from
// -1 to 1 on every axis of its own space. The geometry stage spans a quad facing the camera over
// the box; ps_main finds the scene's surface behind each pixel ("texDepth"), takes it into the
// marker's space and, inside the box, lays "texDiffuse" on it from above.
// Compiled with GS defined for gs_main.

#include "engineConstants.hlsli"

Texture2D texDiffuse : register(t0);
Texture2D<float> texDepth : register(t1);
SamplerState samplerLinearClamp : register(s3);

struct DecalIn
{
    float4 world0 : TEXCOORD0;
    float4 world1 : TEXCOORD1;
    float4 world2 : TEXCOORD2;
    float4 world3 : TEXCOORD3;
    float4 inverse0 : TEXCOORD4;
    float4 inverse1 : TEXCOORD5;
    float4 inverse2 : TEXCOORD6;
    float4 inverse3 : TEXCOORD7;
    float4 unused : TEXCOORD8;
};

struct DecalPixel
{
    float4 position : SV_Position;
    float4 inverse0 : TEXCOORD0;
    float4 inverse1 : TEXCOORD1;
    float4 inverse2 : TEXCOORD2;
    float4 inverse3 : TEXCOORD3;
};

// The record goes on to the geometry stage as it is.
DecalIn vs_main(DecalIn input)
{
    return input;
}

#ifdef GS
[maxvertexcount(4)]
void gs_main(point DecalIn input[1], inout TriangleStream<DecalPixel> stream)
{
    const float4x4 world = float4x4(input[0].world0, input[0].world1, input[0].world2, input[0].world3);
    const float3 centre = mul(float4(0.0, 0.0, 0.0, 1.0), world).xyz;
    // The box's corner sphere, half as wide again for axes that are not at right angles.
    const float reach = length(mul(float4(1.0, 1.0, 1.0, 0.0), world).xyz) * 1.5;
    const float3 toEye = CameraVector - centre;
    const float distanceToEye = length(toEye);
    if (distanceToEye <= reach)
        return;
    const float3 forward = toEye / distanceToEye;
    const float3 side = normalize(cross(abs(forward.y) > 0.99 ? float3(0, 0, 1) : float3(0, 1, 0), forward));
    const float3 up = cross(forward, side);
    // In front of the box, so that the quad stays before the near plane as long as the box does.
    const float3 front = centre + forward * reach;
    const float scale = reach * (distanceToEye - reach) / sqrt(distanceToEye * distanceToEye - reach * reach);
    [unroll]
    for (int i = 0; i < 4; ++i)
    {
        const float2 corner = float2((i & 1) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0);
        DecalPixel output;
        output.position = mul(float4(front + (side * corner.x + up * corner.y) * scale, 1.0), g_mViewProj);
        output.inverse0 = input[0].inverse0;
        output.inverse1 = input[0].inverse1;
        output.inverse2 = input[0].inverse2;
        output.inverse3 = input[0].inverse3;
        stream.Append(output);
    }
    stream.RestartStrip();
}
#endif

float4 ps_main(DecalPixel input) : SV_Target
{
    const float depth = texDepth.Load(int3(input.position.xy, 0));
    const float2 screen = input.position.xy / g_EngineParam1.xy;
    const float2 ndc = float2(screen.x * 2.0 - 1.0, 1.0 - screen.y * 2.0);
    const float4 surface = mul(float4(ndc, depth, 1.0), g_mViewProjInv);
    const float4x4 inverse = float4x4(input.inverse0, input.inverse1, input.inverse2, input.inverse3);
    const float3 local = mul(float4(surface.xyz / surface.w, 1.0), inverse).xyz;
    if (any(abs(local) > 1.0))
        discard;
    return texDiffuse.Sample(samplerLinearClamp, local.xz * 0.5 + 0.5);
}
