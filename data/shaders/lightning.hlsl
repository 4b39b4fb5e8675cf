// The lightning bolt: a point list of 32-byte vertices (POSITION world position, TEXCOORD the
// vector to the next point of its branch) written by the game's lightning object, two indices
// to each segment. The geometry stage turns each point into a strip facing the camera from the
// point to the next one; ps_main adds "texColor" across the strip to the picture, brightest when
// the bolt strikes (lightningParams.x, slot 5: the share of its show time left) and hidden
// behind the scene ("texDepth"). Compiled with GS defined for gs_main.

#include "engineConstants.hlsli"

cbuffer LightningConst : register(b5)
{
    float4 lightningParams;
};

Texture2D texColor : register(t0);
Texture2D<float> texDepth : register(t1);
SamplerState samplerLinearClamp : register(s3);

struct BoltIn
{
    float4 position : POSITION;
    float4 next : TEXCOORD0;
};

struct BoltPoint
{
    float4 position : TEXCOORD0;
    float4 next : TEXCOORD1;
};

struct BoltPixel
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

// The strip's width in world units.
static const float boltWidth = 0.8;

BoltPoint vs_main(BoltIn input)
{
    BoltPoint output;
    output.position = float4(input.position.xyz, 1.0);
    output.next = float4(input.next.xyz, 0.0);
    return output;
}

#ifdef GS
[maxvertexcount(4)]
void gs_main(point BoltPoint input[1], inout TriangleStream<BoltPixel> stream)
{
    const float3 from = input[0].position.xyz;
    const float3 to = from + input[0].next.xyz;
    const float3 across = cross(to - from, CameraVector - from);
    const float length2 = dot(across, across);
    if (length2 < 1e-10)
        return;
    const float3 side = across * (0.5 * boltWidth * rsqrt(length2));
    [unroll]
    for (int i = 0; i < 4; ++i)
    {
        const float u = (i & 1) ? 1.0 : 0.0;
        const float3 world = ((i & 2) ? to : from) + side * (u * 2.0 - 1.0);
        BoltPixel output;
        output.position = mul(float4(world, 1.0), g_mViewProj);
        output.uv = float2(u, (i & 2) ? 1.0 : 0.0);
        stream.Append(output);
    }
    stream.RestartStrip();
}
#endif

float4 ps_main(BoltPixel input) : SV_Target
{
    if (input.position.z > texDepth.Load(int3(input.position.xy, 0)))
        discard;
    // A segment's first point also ends the segment before, so most strips are added twice.
    const float4 colour = texColor.Sample(samplerLinearClamp, input.uv);
    return float4(colour.rgb * colour.a * saturate(lightningParams.x), 1.0);
}
