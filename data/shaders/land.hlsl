// The terrain and everything drawn on its cells. The loader puts "#define LAND_WIDTH <N>"
// (and "#define GS" for the geometry stage) in front of this text.
//
// Terrain passes draw points, one per cell: the index buffer holds cell numbers x + y * N, the
// vertex shader hands the number on and the geometry shader builds the cell's two triangles
// from the height texture, with the cell's layer byte from "texSlpatting".
// Entries: vs_main, gs_main (GS), ps_main (G-buffer), ps_simple (far patches, pigment map),
// ps_heatmap and ps_heatmap2 (value overlay), ps_radius (ring), vs_pigment and ps_pigment
// (the top-down pigment map), vs_ground, ps_ground and ps_ground_tiled (building grounds).

#ifndef LAND_WIDTH
#define LAND_WIDTH 1024
#endif

#include "engineConstants.hlsli"
#include "radiusConstants.hlsli"

SamplerState samplerLinearWrap : register(s0);
SamplerState samplerAnisotropic : register(s1);
SamplerState samplerPointWrap : register(s2);
SamplerState samplerLinearClamp : register(s3);

Texture2D<float> texHeight : register(t0);
Texture2D<uint> texSlpatting : register(t1);
Texture2DArray texDiffuse : register(t2);
Texture2DArray texNormal : register(t3);
Texture2D texParams : register(t4);
Texture2D samplerPerlinPerm2D : register(t5);
Texture2D samplerPerlinGrad2D : register(t6);
Texture2D texColor1 : register(t7);
Texture2D texColor2 : register(t8);

static const float landWidth = LAND_WIDTH;
// World units per repeat of a layer texture.
static const float layerTiling = 8.0;
// Layers 16 to 19 are the road kinds; the arrays hold 21 slices.
static const uint layerCount = 21;

float heightAt(int2 cell)
{
    int2 at = clamp(cell, int2(0, 0), int2(LAND_WIDTH - 1, LAND_WIDTH - 1));
    return texHeight.Load(int3(at, 0));
}

uint layerAt(int2 cell)
{
    int2 at = clamp(cell, int2(0, 0), int2(LAND_WIDTH - 1, LAND_WIDTH - 1));
    return min(texSlpatting.Load(int3(at, 0)), layerCount - 1);
}

float3 normalAt(int2 cell)
{
    float dx = heightAt(cell + int2(1, 0)) - heightAt(cell - int2(1, 0));
    float dz = heightAt(cell + int2(0, 1)) - heightAt(cell - int2(0, 1));
    return normalize(float3(-dx, 2.0, -dz));
}

// ---- terrain points ----

struct CellPoint
{
    uint cell : TEXCOORD0;
};

CellPoint vs_main(uint id : SV_VertexID)
{
    CellPoint p;
    p.cell = id;
    return p;
}

struct CellVertex
{
    float4 position : SV_Position;
    float4 world : TEXCOORD1;  // xyz world position, w unused
    float3 normal : TEXCOORD2;
    nointerpolation uint4 layers : TEXCOORD3; // layers of the four corners
};

#ifdef GS
[maxvertexcount(4)]
void gs_main(point CellPoint input[1], inout TriangleStream<CellVertex> stream)
{
    int2 cell = int2(input[0].cell % LAND_WIDTH, input[0].cell / LAND_WIDTH);
    CellVertex v;
    v.layers = uint4(layerAt(cell), layerAt(cell + int2(1, 0)), layerAt(cell + int2(0, 1)), layerAt(cell + int2(1, 1)));
    [unroll] for (uint k = 0; k < 4; ++k)
    {
        int2 corner = cell + int2(k & 1, k >> 1);
        float3 world = float3(corner.x, heightAt(corner), corner.y);
        v.world = float4(world, 1.0);
        v.normal = normalAt(corner);
        v.position = mul(float4(world, 1.0), g_mViewProj);
        stream.Append(v);
    }
    stream.RestartStrip();
}
#endif

#include "gBuffer.hlsli"

// The four corner layers blended by the position inside the cell.
float4 blendLayers(Texture2DArray layers, CellVertex input, float2 uv)
{
    float2 f = frac(input.world.xz);
    float4 a = layers.Sample(samplerAnisotropic, float3(uv, input.layers.x));
    float4 b = layers.Sample(samplerAnisotropic, float3(uv, input.layers.y));
    float4 c = layers.Sample(samplerAnisotropic, float3(uv, input.layers.z));
    float4 d = layers.Sample(samplerAnisotropic, float3(uv, input.layers.w));
    return lerp(lerp(a, b, f.x), lerp(c, d, f.x), f.y);
}

GBufferOut ps_main(CellVertex input)
{
    float2 uv = input.world.xz / layerTiling;
    float4 albedo = blendLayers(texDiffuse, input, uv);
    float3 bump = blendLayers(texNormal, input, uv).xyz * 2.0 - 1.0;
    // The cell normal from the heights around the pixel's cell, smoother than the corners'.
    int2 cell = int2(input.world.xz);
    float3 n = normalize(normalize(input.normal) + normalAt(cell) + normalAt(cell + int2(1, 1)));
    // The layer's normal map tilts the cell normal in its own plane.
    float3 t = normalize(cross(n, float3(0, 0, 1)));
    float3 b = cross(t, n);
    float3 normal = normalize(n * max(bump.z, 0.2) + t * bump.x + b * bump.y);
    GBufferOut o;
    o.color = float4(albedo.rgb, 1.0);
    o.normal = float4(normal * 0.5 + 0.5, 0.0);
    o.material = float4(0.1, 0.2, 0.0, 1.0);
    return o;
}

// Far patches: the pigment map instead of the layer arrays.
GBufferOut ps_simple(CellVertex input)
{
    float2 uv = input.world.xz / landWidth;
    GBufferOut o;
    o.color = float4(texParams.SampleLevel(samplerLinearClamp, uv, 0).rgb, 1.0);
    o.normal = float4(normalize(input.normal) * 0.5 + 0.5, 0.0);
    o.material = float4(0.1, 0.2, 0.0, 1.0);
    return o;
}

// ---- overlays ----

float overlayValue(CellVertex input)
{
    int2 cell = int2(input.world.xz);
    return texParams.Load(int3(clamp(cell, int2(0, 0), int2(LAND_WIDTH - 1, LAND_WIDTH - 1)), 0)).r;
}

// A value map of a building tool: red for poor, green for good ground.
float4 ps_heatmap(CellVertex input) : SV_Target0
{
    float v = overlayValue(input);
    return float4(saturate(2.0 - 2.0 * v), saturate(2.0 * v), 0.1, 0.45);
}

// The consumption map: bytes are (value + 1) * 127.5, blue below the middle, red above.
float4 ps_heatmap2(CellVertex input) : SV_Target0
{
    float v = overlayValue(input) * 2.0 - 1.0;
    return float4(saturate(v), 0.15, saturate(-v), 0.5 * abs(v) + 0.1);
}

float4 ps_radius(CellVertex input) : SV_Target0
{
    float d = abs(distance(input.world.xz, radiusCircle.xy) - radiusCircle.z);
    float edge = saturate(1.0 - d * 0.5);
    return float4(radiusColour.rgb, radiusColour.a * edge);
}

// ---- pigment map ----

struct PigmentVertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

// One triangle over the whole target; uv (0, 0) is the map's corner (0, 0).
PigmentVertex vs_pigment(uint id : SV_VertexID)
{
    float2 p = float2((id << 1) & 2, id & 2);
    PigmentVertex o;
    o.position = float4(p * float2(2, -2) + float2(-1, 1), 0, 1);
    o.uv = p;
    return o;
}

float4 ps_pigment(PigmentVertex input) : SV_Target0
{
    float2 at = input.uv * landWidth;
    int2 cell = int2(at);
    uint layer = layerAt(cell);
    // The layer's average colour: the smallest mip level of its slice.
    float4 colour = texDiffuse.SampleLevel(samplerLinearWrap, float3(at / layerTiling, layer), 16);
    float4 params = texParams.Load(int3(clamp(cell, int2(0, 0), int2(LAND_WIDTH - 1, LAND_WIDTH - 1)), 0));
    float noise = samplerPerlinPerm2D.SampleLevel(samplerPointWrap, at / 256.0, 0).r * 0.1 +
                  samplerPerlinGrad2D.SampleLevel(samplerPointWrap, at / 64.0, 0).r * 0.05;
    float shade = 0.85 + 0.15 * params.r + noise - 0.075;
    return float4(colour.rgb * shade, 1.0);
}

// ---- building grounds ----

struct GroundIn
{
    float2 uv : TEXCOORD0;
    uint index : TEXCOORD1;
    float4 colour : COLOR0;
};

struct GroundOut
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float4 colour : COLOR0;
};

// Raised a little over the terrain so that the ground wins the depth test against it.
static const float groundLift = 0.02;

GroundOut vs_ground(GroundIn input)
{
    int2 cell = int2(input.index % LAND_WIDTH, input.index / LAND_WIDTH);
    GroundOut o;
    o.position = mul(float4(cell.x, heightAt(cell) + groundLift, cell.y, 1.0), g_mViewProj);
    o.uv = input.uv;
    o.colour = input.colour;
    return o;
}

float4 ps_ground(GroundOut input) : SV_Target0
{
    float4 ground = texColor2.Sample(samplerLinearWrap, input.uv) * texColor1.Sample(samplerLinearWrap, input.uv);
    return ground * input.colour;
}

float4 ps_ground_tiled(GroundOut input) : SV_Target0
{
    float4 ground = texColor2.Sample(samplerLinearWrap, input.uv);
    float3 normal = texColor1.Sample(samplerLinearWrap, input.uv).xyz * 2.0 - 1.0;
    return float4(ground.rgb * saturate(0.5 + 0.5 * normal.z), ground.a) * input.colour;
}
