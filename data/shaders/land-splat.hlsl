// The terrain, drawn from points: the index buffer holds cell numbers (x + y * LAND_WIDTH),
// the geometry shader makes each cell's quad from the height texture and the pixel shader
// blends the layers of the cell's four corners from the two layer arrays. LAND_WIDTH is
// defined in front of this text; GS is defined for the geometry stage.

#include "engineConstants.hlsli"
#include "radiusConstants.hlsli"

Texture2D<float> texHeight : register(t0);
Texture2D<uint> texSlpatting : register(t1);
Texture2DArray texDiffuse : register(t2);
Texture2DArray texNormal : register(t3);
// The per-cell overlay (heat map) or, for far ground, the pigment map.
Texture2D texParams : register(t4);
SamplerState samLinear : register(s0);

// Texture repeats per cell.
static const float layerTiling = 0.25;

struct PointOut
{
    uint cell : CELL;
};

struct LandOut
{
    float4 position : SV_Position;
    float3 world : TEXCOORD0;
    float2 corner : TEXCOORD1;
    // The cell's distinct corner layers in corner order, unused ones 0, in the low bytes. Above
    // x's byte: in bits 2k and 2k + 1 the place of corner k's layer among them, in bits 8 on
    // their count.
    nointerpolation uint4 layers : TEXCOORD2;
};

PointOut vs_main(uint id : SV_VertexID)
{
    PointOut output;
    output.cell = id;
    return output;
}

#ifdef GS
float cornerHeight(uint2 at)
{
    return texHeight.Load(int3(min(at, uint2(LAND_WIDTH - 1, LAND_WIDTH - 1)), 0));
}

uint cornerLayer(uint2 at)
{
    return texSlpatting.Load(int3(min(at, uint2(LAND_WIDTH - 1, LAND_WIDTH - 1)), 0));
}

// Whether a pixel centre (i + 0.5) can lie in [low, high] along an axis of the target; the
// slack covers the rasteriser's snapping of the corners.
bool holdsCentre(float low, float high)
{
    const float slack = 1.0 / 64.0;
    return floor(high - 0.5 + slack) >= ceil(low - 0.5 - slack);
}

// Cells that the rasteriser would drop whole are not emitted: one wholly beyond a side of the
// view volume, and one in front of the eye whose screen box holds no pixel centre. The
// picture stays the same; the cells are not set up, clipped or binned. LAND_EMIT_ALL emits
// every cell.
[maxvertexcount(4)]
void gs_main(point PointOut input[1], inout TriangleStream<LandOut> stream)
{
    uint2 cell = uint2(input[0].cell % LAND_WIDTH, input[0].cell / LAND_WIDTH);
    float3 world[4];
    float4 clip[4];
    [unroll] for (uint c = 0; c < 4; ++c)
    {
        // (0,0), (0,1), (1,0), (1,1): clockwise seen from above, the front the passes keep.
        uint2 at = cell + uint2(c >> 1, c & 1);
        world[c] = float3(at.x, cornerHeight(at), at.y);
        clip[c] = mul(float4(world[c], 1.0), g_mViewProj);
    }
    bool4 left = bool4(clip[0].x < -clip[0].w, clip[1].x < -clip[1].w, clip[2].x < -clip[2].w, clip[3].x < -clip[3].w);
    bool4 right = bool4(clip[0].x > clip[0].w, clip[1].x > clip[1].w, clip[2].x > clip[2].w, clip[3].x > clip[3].w);
    bool4 below = bool4(clip[0].y < -clip[0].w, clip[1].y < -clip[1].w, clip[2].y < -clip[2].w, clip[3].y < -clip[3].w);
    bool4 above = bool4(clip[0].y > clip[0].w, clip[1].y > clip[1].w, clip[2].y > clip[2].w, clip[3].y > clip[3].w);
    bool4 nearer = bool4(clip[0].z < 0, clip[1].z < 0, clip[2].z < 0, clip[3].z < 0);
    bool4 farther = bool4(clip[0].z > clip[0].w, clip[1].z > clip[1].w, clip[2].z > clip[2].w, clip[3].z > clip[3].w);
#ifndef LAND_EMIT_ALL
    if (all(left) || all(right) || all(below) || all(above) || all(nearer) || all(farther))
        return;
    // The target's size, set with the camera; 0 where no camera set it.
    float2 size = g_EngineParam1.xy;
    if (size.x > 0 && size.y > 0 && clip[0].w > 0 && clip[1].w > 0 && clip[2].w > 0 && clip[3].w > 0)
    {
        float2 low = float2(1e30, 1e30), high = float2(-1e30, -1e30);
        [unroll] for (uint c = 0; c < 4; ++c)
        {
            float2 screen = (clip[c].xy / clip[c].w * 0.5 + 0.5) * size;
            low = min(low, screen);
            high = max(high, screen);
        }
        if (!holdsCentre(low.x, high.x) || !holdsCentre(low.y, high.y))
            return;
    }
#endif
    uint4 layers = uint4(cornerLayer(cell), cornerLayer(cell + uint2(1, 0)), cornerLayer(cell + uint2(0, 1)),
                         cornerLayer(cell + uint2(1, 1)));
    // Most cells lie inside one layer: the pixels sample each distinct layer once. A corner's
    // place is that of the first equal layer before it, or the next free one; written out in
    // selects, as the stage runs many cells side by side.
    uint4 distinct = uint4(layers.x, 0, 0, 0);
    uint count = 1;
    uint at1 = layers.y == distinct.x ? 0 : 1;
    distinct.y = at1 == 1 ? layers.y : distinct.y;
    count += at1 == count ? 1 : 0;
    uint at2 = layers.z == distinct.x ? 0 : (count > 1 && layers.z == distinct.y ? 1 : count);
    distinct.y = at2 == 1 ? layers.z : distinct.y;
    distinct.z = at2 == 2 ? layers.z : distinct.z;
    count += at2 == count ? 1 : 0;
    uint at3 = layers.w == distinct.x ? 0 :
               (count > 1 && layers.w == distinct.y ? 1 : (count > 2 && layers.w == distinct.z ? 2 : count));
    distinct.y = at3 == 1 ? layers.w : distinct.y;
    distinct.z = at3 == 2 ? layers.w : distinct.z;
    distinct.w = at3 == 3 ? layers.w : distinct.w;
    count += at3 == count ? 1 : 0;
    uint slots = (at1 << 2) | (at2 << 4) | (at3 << 6) | (count << 8);
    // The cell splits along the diagonal its quad-orientation bit names, as the grounds laid
    // over it do: from (x, y) to (x+1, y+1) where the heights differ more across the other one
    // (inner cells only), else from (x+1, y) to (x, y+1).
    const bool inner = all(cell >= uint2(1, 1)) && all(cell < uint2(LAND_WIDTH - 1, LAND_WIDTH - 1));
    const bool split = inner && abs(world[2].y - world[1].y) > abs(world[0].y - world[3].y);
    const uint splitOrder[4] = { 1, 3, 0, 2 };
    [unroll] for (uint j = 0; j < 4; ++j)
    {
        const uint k = split ? splitOrder[j] : j;
        LandOut output;
        output.world = world[k];
        output.position = clip[k];
        output.corner = float2(k >> 1, k & 1);
        output.layers = uint4(distinct.x | (slots << 8), distinct.yzw);
        stream.Append(output);
    }
}
#endif

#include "gBuffer.hlsli"

// The surface normal from the height texture's neighbours.
float3 terrainNormal(float3 world)
{
    int2 at = int2(world.xz);
    float hx = texHeight.Load(int3(min(at + int2(1, 0), LAND_WIDTH - 1), 0)) -
               texHeight.Load(int3(max(at - int2(1, 0), 0), 0));
    float hz = texHeight.Load(int3(min(at + int2(0, 1), LAND_WIDTH - 1), 0)) -
               texHeight.Load(int3(max(at - int2(0, 1), 0), 0));
    return normalize(float3(-hx, 2.0, -hz));
}

GBufferOut ps_main(LandOut input)
{
    float2 uv = input.world.xz * layerTiling;
    float4 weights = float4((1 - input.corner.x) * (1 - input.corner.y), input.corner.x * (1 - input.corner.y),
                            (1 - input.corner.x) * input.corner.y, input.corner.x * input.corner.y);
    uint4 distinct = input.layers & 255;
    uint slots = input.layers.x >> 8;
    uint4 slot = (uint4(slots, slots, slots, slots) >> uint4(0, 2, 4, 6)) & 3;
    uint count = slots >> 8;
    // Each corner's layer colour and the x and y of its normal map, turned to -1..1.
    float3 diffuse[4] = {float3(0, 0, 0), float3(0, 0, 0), float3(0, 0, 0), float3(0, 0, 0)};
    float2 tilt[4] = {float2(0, 0), float2(0, 0), float2(0, 0), float2(0, 0)};
    // A loop, not branches: the rasteriser skips its turns that no pixel of a block takes. Its
    // test comes last (count is at least 1): a software rasteriser runs a loop's body until
    // its test has failed for every pixel, so a test in front would run it once more.
    uint i = 0;
    [loop] do
    {
        float3 at = float3(uv, distinct[i]);
        float3 layerColour = texDiffuse.Sample(samLinear, at).rgb;
        float2 layerTilt = texNormal.Sample(samLinear, at).xy * 2.0 - 1.0;
        [unroll] for (uint c = 0; c < 4; ++c)
        {
            diffuse[c] = slot[c] == i ? layerColour : diffuse[c];
            tilt[c] = slot[c] == i ? layerTilt : tilt[c];
        }
        ++i;
    } while (i < count);
    float3 colour = 0;
    float2 bump = 0;
    [unroll] for (uint c = 0; c < 4; ++c)
    {
        colour += weights[c] * diffuse[c];
        bump += weights[c] * tilt[c];
    }
    float3 normal = terrainNormal(input.world);
    normal = normalize(normal + float3(bump.x, 0, bump.y) * 0.5);
    GBufferOut output;
    output.color = float4(colour, 1);
    output.normal = float4(normal * 0.5 + 0.5, 0);
    output.material = float4(0.1, 8, 0, 1);
    return output;
}

// Far ground: the pigment map's colour of the place.
GBufferOut ps_simple(LandOut input)
{
    float2 uv = input.world.xz / LAND_WIDTH;
    GBufferOut output;
    output.color = float4(texParams.Sample(samLinear, uv).rgb, 1);
    output.normal = float4(terrainNormal(input.world) * 0.5 + 0.5, 0);
    output.material = float4(0.1, 8, 0, 1);
    return output;
}

// The overlay: red for low values through yellow to green for high ones.
float4 heatColour(float v)
{
    return float4(saturate(2.0 - 2.0 * v), saturate(2.0 * v), 0, 0.5);
}

float4 ps_heatmap(LandOut input) : SV_Target0
{
    return heatColour(texParams.Load(int3(int2(input.world.xz), 0)).r);
}

// The consumption overlay: 0.5 is balance; values away from it are shown stronger.
float4 ps_heatmap2(LandOut input) : SV_Target0
{
    float v = texParams.Load(int3(int2(input.world.xz), 0)).r;
    float4 colour = heatColour(v);
    colour.a = saturate(abs(v - 0.5) * 2.0) * 0.7;
    return colour;
}

float4 ps_radius(LandOut input) : SV_Target0
{
    float d = distance(input.world.xz, radiusCircle.xy);
    float edge = saturate(1.0 - abs(d - radiusCircle.z) * 0.5);
    return float4(sqrt(radiusColour.rgb), radiusColour.a * edge);
}

// The pigment map: one triangle over the whole target; each texel takes the colour of its
// cell's layer at the arrays' smallest mip.
struct PigmentOut
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

PigmentOut vs_pigment(uint id : SV_VertexID)
{
    PigmentOut output;
    float2 corner = float2((id << 1) & 2, id & 2);
    output.uv = corner;
    output.position = float4(corner * float2(2, -2) + float2(-1, 1), 0, 1);
    return output;
}

float4 ps_pigment(PigmentOut input) : SV_Target0
{
    int2 cell = int2(saturate(input.uv) * (LAND_WIDTH - 1));
    uint layer = texSlpatting.Load(int3(cell, 0));
    return float4(texDiffuse.SampleLevel(samLinear, float3(0.5, 0.5, layer), 16).rgb, 1);
}
