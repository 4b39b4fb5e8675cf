// The heights of a new landscape, one thread per sample: fractal Perlin noise shaped into an
// island that a border of water surrounds, with ridged mountains inland. Heights are metres,
// sea level 0. Defines: LAND_WIDTH, THREADS_X, THREADS_Y.

cbuffer cbHeightGen : register(b0)
{
    float seedOffset;     // 0 .. 1: where in the noise the map lies
    float mountainsScale; // 4, 8 or 16
    float shapeDetail;    // 1.4 .. 1.9: the frequency step between octaves
    float shapeCoast;     // 0.2 .. 0.4: how much of the island is land
    float4 unused;
};

// Perlin lookups: the permutation hashes of a cell's four corners, and the gradients.
Texture2D<float4> samplerPerlinPerm2D : register(t0);
Texture2D<float4> samplerPerlinGrad2D : register(t1);
RWTexture2D<float> HeightMap : register(u0);

// The gradient of a corner hash.
float2 cornerGradient(float hash)
{
    return samplerPerlinGrad2D.Load(int3(int(hash), 0, 0)).xy * 2.0 - 1.0;
}

// 2D improved Perlin noise, about -0.7 .. 0.7.
float perlin(float2 p)
{
    float2 cell = floor(p);
    float2 f = p - cell;
    int2 c = int2(cell) & 255;
    float4 hashes = round(samplerPerlinPerm2D.Load(int3(c, 0)) * 255.0);
    float2 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    float n00 = dot(cornerGradient(hashes.x), f);
    float n01 = dot(cornerGradient(hashes.y), f - float2(0.0, 1.0));
    float n10 = dot(cornerGradient(hashes.z), f - float2(1.0, 0.0));
    float n11 = dot(cornerGradient(hashes.w), f - float2(1.0, 1.0));
    float nx0 = n00 + (n10 - n00) * u.x;
    float nx1 = n01 + (n11 - n01) * u.x;
    return nx0 + (nx1 - nx0) * u.y;
}

// Six octaves, each at its own place in the noise.
float fractalNoise(float2 metres, float period, float2 offset)
{
    float sum = 0.0;
    float amplitude = 0.5;
    float frequency = 1.0 / period;
    for (int octave = 0; octave < 6; ++octave)
    {
        sum += perlin(metres * frequency + offset) * amplitude;
        offset += float2(37.0, 17.0);
        frequency *= shapeDetail + 0.3;
        amplitude *= 0.5;
    }
    return sum;
}

[numthreads(THREADS_X, THREADS_Y, 1)]
void cs_main(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= LAND_WIDTH || id.y >= LAND_WIDTH)
        return;
    float2 metres = float2(id.xy);
    float2 offset = float2(seedOffset * 256.0, seedOffset * 158.0 + 31.0);

    float shape = fractalNoise(metres, 150.0, offset);
    float relief = fractalNoise(metres, 60.0, offset + float2(71.0, 13.0));
    // The distance from the centre, 1 at the middle of an edge, made ragged by the noise.
    float2 centred = (metres + 0.5) * (2.0 / LAND_WIDTH) - 1.0;
    float radius = sqrt(dot(centred, centred)) + shape * 0.35;
    float land = saturate((0.62 - radius) * (1.0 / 0.25));
    float elevation = land * (shapeCoast + 0.3 + shape * 0.8 + relief * 0.6) - (1.0 - land) * (0.3 + abs(shape) * 0.2);

    float ridge = 1.0 - abs(perlin(metres * (1.0 / 150.0) + offset.yx + 101.0));
    float range = saturate(perlin(metres * (1.0 / 400.0) + offset + 53.0) * 2.0 + 0.4);
    float inland = saturate(elevation * 4.0);
    float height = max(elevation, 0.0) * 12.0 + min(elevation, 0.0) * 20.0
                 + ridge * ridge * range * inland * mountainsScale * 3.0;
    HeightMap[id.xy] = height;
}
