// Grass blades of one square block: 4096 points without vertex data, spread over the block as
// a jittered 64 x 64 grid. The vertex shader places each point on the terrain and sizes it by
// the cell's grass height; the geometry shader (GS) makes a bent blade facing the main view's
// eye (cameraPos, in the shadow cascades too); the pixel shader cuts the blade image out
// (ALPHA: by its alpha channel).
// bladeParams: x blade width, y blade height per full grass byte, z wind bend.
// Blades thinner than about a pixel would alias into stripes and rings, and each would cost a
// rasteriser its triangles for hardly a pixel: a blade shrinks away as the distance makes its
// smaller side thinner than bladeFadePixels on the screen, and the ground's own filtered
// texture shows there.

#include "engineConstants.hlsli"

cbuffer BladeGrassConstants : register(b3)
{
    float4 blockPos;
    float4 blockSize;
    float4 cameraPos;
    float4 grassMapOrigin;
    float4 landSize;
    float4 bladeParams;
};

SamplerState samplerLinearWrap : register(s0);
SamplerState samplerLinearClamp : register(s3);

Texture2D<float> texHeight : register(t0);
Texture2D<float> texGrassHeight : register(t1);
Texture2D texPigment : register(t2);
Texture2D texRGBNoise : register(t3);
Texture2D windNormal : register(t4);
Texture2DArray texDiffuse : register(t5);

static const float2 bladeFadePixels = float2(1.0, 2.0);

// Screen pixels per world unit at the distance: for the main view (cameraPos.w, its pixels
// per unit at distance 1) in every pass, so that what casts a shadow is what the view draws;
// without it, for the camera of the pass, an orthographic one as a 1080-line view of 43
// degrees.
float pixelsPerUnit(float distance)
{
    const bool perspective = g_mProj[3][3] == 0.0;
    const float own = perspective ? 0.5 * g_EngineParam1.y * g_mProj[1][1] : 0.5 * 1080.0 * 2.5346;
    const float scale = cameraPos.w > 0.0 ? cameraPos.w : own;
    return scale / max(distance, 0.01);
}

struct Blade
{
    float4 base : TEXCOORD0;   // xyz world position of the root, w height (0: no blade)
    float4 bend : TEXCOORD1;   // xz lean of the tip, y width, w image slice
    float4 colour : COLOR0;
};

float heightAt(float2 p)
{
    int n = int(landSize.x);
    int2 c = clamp(int2(p), int2(0, 0), int2(n - 1, n - 1));
    int2 d = clamp(c + int2(1, 1), int2(0, 0), int2(n - 1, n - 1));
    float2 f = frac(p);
    float h00 = texHeight.Load(int3(c, 0)), h10 = texHeight.Load(int3(d.x, c.y, 0));
    float h01 = texHeight.Load(int3(c.x, d.y, 0)), h11 = texHeight.Load(int3(d, 0));
    return lerp(lerp(h00, h10, f.x), lerp(h01, h11, f.x), f.y);
}

Blade vs_main(uint id : SV_VertexID)
{
    float2 grid = float2(id % 64u, id / 64u);
    // One noise texel a blade, so neighbours differ; the block's place shifts the pattern.
    uint2 noiseSize;
    texRGBNoise.GetDimensions(noiseSize.x, noiseSize.y);
    const uint2 blockIndex = uint2(blockPos.xy / blockSize.x);
    const uint2 texel = (uint2(grid) + blockIndex * uint2(23u, 41u)) % max(noiseSize, uint2(1u, 1u));
    float4 noise = texRGBNoise.Load(int3(texel, 0));
    float2 p = blockPos.xy + (grid + noise.xy) * blockSize.x / 64.0;
    int2 window = int2(p) - int2(grassMapOrigin.xy);
    float grass = 0.0;
    if (all(window >= 0) && all(window < 256))
        grass = texGrassHeight.Load(int3(window, 0));
    float3 root = float3(p.x, heightAt(p), p.y);
    // Blades shrink away before the ring's edge (its last blocks reach 7.7 block sizes out), so
    // that the rings blend, and where they would be thinner than a pixel.
    float fade = saturate((6.5 - distance(root.xz, cameraPos.xz) / blockSize.x) * 0.5);
    float thinPixels = min(bladeParams.x, bladeParams.y) * pixelsPerUnit(distance(root, cameraPos.xyz));
    fade *= smoothstep(bladeFadePixels.x, bladeFadePixels.y, thinPixels);
    Blade b;
    b.base = float4(root, grass * bladeParams.y * (0.6 + 0.8 * noise.z) * fade);
    float2 wind = windNormal.SampleLevel(samplerLinearWrap, p / 96.0, 0).xy * 2.0 - 1.0;
    b.bend = float4(wind.x * bladeParams.z, bladeParams.x, wind.y * bladeParams.z, floor(noise.w * 3.99));
    float3 pigment = texPigment.SampleLevel(samplerLinearClamp, p / landSize.x, 0).rgb;
    b.colour = float4(pigment * (0.8 + 0.4 * noise.y), 1.0);
    return b;
}

struct BladeVertex
{
    float4 position : SV_Position;
    float3 uv : TEXCOORD0;
    float4 colour : COLOR0;
};

#ifdef GS
[maxvertexcount(5)]
void gs_main(point Blade input[1], inout TriangleStream<BladeVertex> stream)
{
    Blade b = input[0];
    if (b.base.w <= 0.01)
        return;
    // Toward the main view's eye in every pass: a shadow cascade holds the blade the view
    // draws, which then does not shade itself.
    float3 toCamera = cameraPos.xyz - b.base.xyz;
    float3 side = normalize(cross(float3(0, 1, 0), toCamera + float3(0.001, 0, 0))) * b.bend.y * 0.5;
    BladeVertex v;
    v.colour = b.colour;
    [unroll] for (int k = 0; k < 5; ++k)
    {
        float t = (k >> 1) / 2.0;
        float across = (k == 4) ? 0.0 : ((k & 1) ? 1.0 : -1.0) * (1.0 - t * 0.8);
        float3 p = b.base.xyz + float3(0, b.base.w * t, 0) + float3(b.bend.x, 0, b.bend.z) * t * t * b.base.w +
                   side * across;
        v.position = mul(float4(p, 1.0), g_mViewProj);
        v.uv = float3(across * 0.5 + 0.5, 1.0 - (k == 4 ? 1.0 : t), b.bend.w);
        stream.Append(v);
    }
    stream.RestartStrip();
}
#endif

#include "gBuffer.hlsli"

GBufferOut ps_main(BladeVertex input)
{
    float4 image = texDiffuse.Sample(samplerLinearWrap, input.uv);
#ifdef ALPHA
    clip(image.a - 0.4);
#endif
    GBufferOut o;
    o.color = float4(image.rgb * input.colour.rgb, 1.0);
    o.normal = float4(0.5, 1.0, 0.5, 0.0);
    o.material = float4(0.05, 0.1, 0.0, 1.0);
    return o;
}
