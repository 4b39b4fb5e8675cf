// The water distance field and flow map of the terrain. The distance of a water texel is its
// distance to the nearest land texel in texels (8-neighbour chamfer), land being 0. Defines:
// LAND_SIZE, THREADS_0.
//   cs_start: seeds the field from the heights (land 0, water far).
//   cs_main:  one propagation pass in place; the field settles within LAND_SIZE passes.
//   cs_flow:  the flow map: xy the direction away from the coast, z the distance scaled to
//             -1 .. 1 over 64 texels, w 1 on water and -1 on land.

Texture2D<float> heightMap : register(t0);
Texture2D<float> distanceMap : register(t1);
RWTexture2D<float> distance : register(u0);
// The flow map is four 8-bit signed normalised channels.
[[spv::format_rgba8snorm]] RWTexture2D<float4> flowMap : register(u1);

static const float farAway = 1.0e6;

bool outside(uint3 id)
{
    return id.x >= LAND_SIZE || id.y >= LAND_SIZE;
}

int2 clampTexel(int2 texel)
{
    return clamp(texel, int2(0, 0), int2(LAND_SIZE - 1, LAND_SIZE - 1));
}

[numthreads(THREADS_0, THREADS_0, 1)]
void cs_start(uint3 id : SV_DispatchThreadID)
{
    if (outside(id))
        return;
    distance[id.xy] = heightMap.Load(int3(id.xy, 0)) > 0.0 ? 0.0 : farAway;
}

[numthreads(THREADS_0, THREADS_0, 1)]
void cs_main(uint3 id : SV_DispatchThreadID)
{
    if (outside(id))
        return;
    int2 p = int2(id.xy);
    float d = distance[p];
    if (d == 0.0)
        return;
    float straight = min(min(distance[clampTexel(p + int2(-1, 0))], distance[clampTexel(p + int2(1, 0))]),
                         min(distance[clampTexel(p + int2(0, -1))], distance[clampTexel(p + int2(0, 1))]));
    float diagonal = min(min(distance[clampTexel(p + int2(-1, -1))], distance[clampTexel(p + int2(1, -1))]),
                         min(distance[clampTexel(p + int2(-1, 1))], distance[clampTexel(p + int2(1, 1))]));
    distance[p] = min(d, min(straight + 1.0, diagonal + 1.41421356));
}

[numthreads(THREADS_0, THREADS_0, 1)]
void cs_flow(uint3 id : SV_DispatchThreadID)
{
    if (outside(id))
        return;
    int2 p = int2(id.xy);
    float d = distanceMap.Load(int3(p, 0));
    float2 slope = float2(distanceMap.Load(int3(clampTexel(p + int2(1, 0)), 0)) - distanceMap.Load(int3(clampTexel(p - int2(1, 0)), 0)),
                          distanceMap.Load(int3(clampTexel(p + int2(0, 1)), 0)) - distanceMap.Load(int3(clampTexel(p - int2(0, 1)), 0)));
    float steepness = dot(slope, slope);
    float2 away = steepness > 0.0 && steepness < 1.0e4 ? slope * rsqrt(steepness) : float2(0.0, 0.0);
    flowMap[p] = float4(away, saturate(d * (1.0 / 64.0)) * 2.0 - 1.0, d > 0.0 ? 1.0 : -1.0);
}
