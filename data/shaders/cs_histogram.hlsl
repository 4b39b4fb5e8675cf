// HDR tone mapping with an adapting exposure, and the luminance histogram that steers it.
// The program puts NUM_HISTOGRAM_BINS, TILE_SIZE_X, TILE_SIZE_Y and
// NUM_TILES_PER_THREAD_GROUP in front of this text.
//
// Exposure buffers hold (exposure, measured mean). The tone map is 1 - exp(-c * exposure)
// per channel; the histogram counts the tone-mapped luminance of the pixels that are not
// black in equal bins over 0..1 (a histogram without counts keeps the exposure); the
// adaptation moves the exposure so that the mean brightness as the screen shows it (the
// tone-mapped luminance sRGB-encoded, as the back buffer stores it) approaches the key of the
// scene's own luminance (displayKey by day, less by night), by at most the factor
// adaptationStep per frame, and never keeps a NaN.

// The half-float maximum: past it every lit pixel tone-maps to white anyway.
static const float MAX_EXPOSURE = 65504.0;
// The mean screen brightness of a settled picture: a little below the screen's middle grey,
// as daylight reads. Aiming the linear mean at 0.5 instead shows it at 188 of 255, pale.
static const float displayKey = 0.42;
// Below twilightLuminance (the scene's mean luminance before the tone map) the eye no longer
// adapts fully: the key falls with the luminance to the power nightSlope, to no less than
// darkestShare of displayKey. Daylight lies far above it (about 0.8 at midday, 0.1 in heavy
// rain); a moonlit night lies near 0.007 and shows at about a fifth of the screen's range.
static const float twilightLuminance = 0.025;
static const float nightSlope = 0.6;
static const float darkestShare = 0.3;

cbuffer toneMapGammaConstants : register(b0)
{
    uint width;
    uint height;
    uint tilesX;
    uint tilesY;
    float minLuminance;
    float adaptationStep;
    uint tileCount;
    uint padding;
};

Texture2D<float4> sourceTextureSRV : register(t0);
Buffer<float> hdrExposure : register(t1);
Buffer<uint> mergedHistogramSRV : register(t2);
Buffer<uint> perTileHistogramSRV : register(t3);
RWTexture2D<float4> resultTextureHDR : register(u0);
RWBuffer<float> hdrExposureUAV : register(u1);
RWBuffer<uint> perTileHistogramUAV : register(u2);
RWBuffer<uint> mergedHistogramUAV : register(u3);

float luminance(float3 c)
{
    return dot(c, float3(0.2126, 0.7152, 0.0722));
}

// Groups of GROUP_THREADS threads: on software rasterisers such a group runs as one vector,
// with no switching between parts of it at loads, stores and barriers.
#define GROUP_THREADS 8

[numthreads(GROUP_THREADS, 1, 1)]
void cs_hdr(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID)
{
    const float exposure = hdrExposure[0];
    const uint y = group.y;
    for (uint x = thread.x; x < width; x += GROUP_THREADS)
    {
        const float4 c = sourceTextureSRV.Load(int3(x, y, 0));
        resultTextureHDR[uint2(x, y)] = float4(1.0 - exp(-max(c.rgb, 0.0) * exposure), c.a);
    }
}

// The sRGB encoding of a linear value in 0..1.
float encodeSrgb(float v)
{
    return v <= 0.0031308 ? 12.92 * v : 1.055 * pow(v, 1.0 / 2.4) - 0.055;
}

// The mean screen brightness aimed at for a scene of this mean luminance.
float keyOfScene(float sceneLuminance)
{
    const float share = pow(max(sceneLuminance, 1e-12) / twilightLuminance, nightSlope);
    return displayKey * clamp(share, darkestShare, 1.0);
}

[numthreads(1, 1, 1)]
void cs_adopt()
{
    float exposure = hdrExposure[0];
    float mean = hdrExposure[1];
    uint total = 0;
    float weighted = 0.0, scene = 0.0;
    for (uint i = 0; i < NUM_HISTOGRAM_BINS; ++i)
    {
        const uint count = mergedHistogramSRV[i];
        const float toned = (float(i) + 0.5) / NUM_HISTOGRAM_BINS;
        total += count;
        weighted += float(count) * encodeSrgb(toned);
        // The bin's luminance before the tone map, at the exposure it was counted with
        // (this one, or the frame's before it: the adaptation's steps are small).
        scene += float(count) * -log(1.0 - toned);
    }
    if (total > 0)
    {
        mean = weighted / float(total);
        const float key = keyOfScene(scene / float(total) / max(exposure, minLuminance));
        // Half the screen ratio's steps near the key: the histogram comes two frames late,
        // and whole steps would overshoot it.
        const float ratio = clamp(sqrt(key / max(mean, minLuminance)), 1.0 / adaptationStep, adaptationStep);
        // Kept finite: a long run of black frames would otherwise raise it to infinity, which
        // the check below turns into 0, a black image for good.
        exposure = min(exposure * ratio, MAX_EXPOSURE);
    }
    if (isnan(exposure) || isinf(exposure))
        exposure = 0.0;
    hdrExposureUAV[0] = exposure;
    hdrExposureUAV[1] = mean;
}

groupshared uint tileBins[NUM_HISTOGRAM_BINS];

// Non-negative values as the result's half floats hold them: the store rounds towards zero,
// to ten bits past the leading one, or to whole steps of 2^-24 below the least normal half
// (f32tof16 rounds to the nearest, so it is not used).
float3 asStoredHalf(float3 v)
{
    const float3 normal = asfloat(asuint(v) & ~0x1FFFu);
    const float3 subnormal = floor(v * 16777216.0) * (1.0 / 16777216.0);
    return v < 6.103515625e-05 ? subnormal : normal;
}

#ifdef FOLD_BLOOM_GRADE
// Bloom's levels and the colour table, for the pass that folds bloom's combine before the
// tone map and the colour grading after it (the program puts bloom's BLOOM_* defines in front).
Texture2D texBloom0 : register(t4);
Texture2D texBloom1 : register(t5);
Texture2D texBloom2 : register(t6);
Texture2D texBloom3 : register(t7);
#ifndef FOLD_IDENTITY_TABLE
Texture3D texLUT : register(t8);
#endif
SamplerState samplerLinearClamp : register(s3);

// The frame with the weighted levels added, as bloom's combine draws it into half floats.
float4 bloomedPixel(uint2 pixel)
{
    const float4 frame = sourceTextureSRV.Load(int3(pixel, 0));
    const float2 uv = (float2(pixel) + 0.5) / float2(width, height);
    const float3 glow = texBloom0.SampleLevel(samplerLinearClamp, uv, 0).rgb * BLOOM_WEIGHT_SMALL +
                        texBloom1.SampleLevel(samplerLinearClamp, uv, 0).rgb * BLOOM_WEIGHT_MEDIUM +
                        (texBloom2.SampleLevel(samplerLinearClamp, uv, 0).rgb +
                         texBloom3.SampleLevel(samplerLinearClamp, uv, 0).rgb) * (0.5 * BLOOM_WEIGHT_LARGE);
    return float4(asStoredHalf(frame.rgb + glow), frame.a);
}

// The tone-mapped pixel (as half floats hold it) looked up in the colour table, as the
// grading draws it; the identity table gives it back (without the table's 8-bit rounding).
float3 gradedPixel(float3 toned)
{
#ifdef FOLD_IDENTITY_TABLE
    return saturate(toned);
#else
    const float3 at = saturate(toned) * (15.0 / 16.0) + (0.5 / 16.0);
    return texLUT.SampleLevel(samplerLinearClamp, at, 0).rgb;
#endif
}
#endif

// The tone-mapped pixel: read from the image the tone map wrote, or (toneMap) tone-mapped
// here from the source, written to the result and taken as the result's half floats hold it.
// Folded, the source is bloomed first and the result holds the graded pixel.
float3 tonedPixel(uint2 pixel, bool toneMap, float exposure)
{
#ifdef FOLD_BLOOM_GRADE
    const float4 c = bloomedPixel(pixel);
#else
    const float4 c = sourceTextureSRV.Load(int3(pixel, 0));
#endif
    if (!toneMap)
        return c.rgb;
    const float3 toned = 1.0 - exp(-max(c.rgb, 0.0) * exposure);
#ifdef FOLD_BLOOM_GRADE
    const float3 stored = asStoredHalf(toned);
    resultTextureHDR[pixel] = float4(gradedPixel(stored), c.a);
    return stored;
#else
    resultTextureHDR[pixel] = float4(toned, c.a);
    return asStoredHalf(toned);
#endif
}

// One group per tile; each of its GROUP_THREADS threads counts a run of the tile's pixels.
// Tile words hold two bins each, 16 bits apiece (a tile has at most TILE_SIZE_X * TILE_SIZE_Y
// pixels), so the merge reads half as much.
void countTile(uint2 group, uint index, bool toneMap)
{
    const float exposure = toneMap ? hdrExposure[0] : 0.0;
    for (uint b = index; b < NUM_HISTOGRAM_BINS; b += GROUP_THREADS)
        tileBins[b] = 0;
    GroupMemoryBarrierWithGroupSync();
    const uint2 origin = group * uint2(TILE_SIZE_X, TILE_SIZE_Y);
    // Neighbouring pixels mostly share a bin: a thread counts a run of equal bins and adds
    // it at once, when the bin changes and at the end.
    uint runBin = 0, runCount = 0;
    for (uint i = index; i < TILE_SIZE_X * TILE_SIZE_Y; i += GROUP_THREADS)
    {
        const uint2 pixel = origin + uint2(i % TILE_SIZE_X, i / TILE_SIZE_X);
        if (pixel.x < width && pixel.y < height)
        {
            const float l = saturate(luminance(tonedPixel(pixel, toneMap, exposure)));
            // A black pixel (a cleared or not yet drawn frame) says nothing of the scene's light:
            // counted, a black frame would raise the exposure by the largest step each frame.
            if (l > 0.0)
            {
                const uint bin = min(uint(l * NUM_HISTOGRAM_BINS), NUM_HISTOGRAM_BINS - 1);
                if (bin != runBin && runCount > 0)
                {
                    InterlockedAdd(tileBins[runBin], runCount);
                    runCount = 0;
                }
                runBin = bin;
                ++runCount;
            }
        }
    }
    if (runCount > 0)
        InterlockedAdd(tileBins[runBin], runCount);
    GroupMemoryBarrierWithGroupSync();
    for (uint w = index; w < NUM_HISTOGRAM_BINS / 2; w += GROUP_THREADS)
        perTileHistogramUAV[(group.y * tilesX + group.x) * NUM_HISTOGRAM_BINS + w] =
            tileBins[2 * w] | (tileBins[2 * w + 1] << 16);
}

// The histograms of the tone-mapped image the tone map wrote.
[numthreads(GROUP_THREADS, 1, 1)]
void compute_per_tile_histogram_cs(uint3 group : SV_GroupID, uint index : SV_GroupIndex)
{
    countTile(group.xy, index, false);
}

// The tone map and the histograms in one pass, for a result of half floats: the same image
// and the same counts as cs_hdr followed by compute_per_tile_histogram_cs.
[numthreads(GROUP_THREADS, 1, 1)]
void cs_hdr_histogram(uint3 group : SV_GroupID, uint index : SV_GroupIndex)
{
    countTile(group.xy, index, true);
}

#ifdef FOLD_BLOOM_GRADE
// Bloom's combine, the tone map with its histograms and the colour grading in one pass: the
// graded image and the counts of cs_hdr_histogram over the image bloom's combine draws.
[numthreads(GROUP_THREADS, 1, 1)]
void cs_bloom_hdr_grade(uint3 group : SV_GroupID, uint index : SV_GroupIndex)
{
    countTile(group.xy, index, true);
}
#endif

// The merged histogram has room for the final sums only, so the first group sums every
// tile and the others return. Its GROUP_THREADS threads take WORDS_PER_THREAD words of two
// bins each, GROUP_THREADS words apart (one vector's run, as above).
#define WORDS_PER_THREAD (NUM_HISTOGRAM_BINS / 2 / GROUP_THREADS)

[numthreads(GROUP_THREADS, 1, 1)]
void merge_histograms_cs(uint3 group : SV_GroupID, uint index : SV_GroupIndex)
{
    if (group.x != 0)
        return;
    uint low[WORDS_PER_THREAD], high[WORDS_PER_THREAD];
    [unroll] for (uint k = 0; k < WORDS_PER_THREAD; ++k)
    {
        low[k] = 0;
        high[k] = 0;
    }
    for (uint tile = 0; tile < tileCount; ++tile)
    {
        [unroll] for (uint k = 0; k < WORDS_PER_THREAD; ++k)
        {
            const uint pair = perTileHistogramSRV[tile * NUM_HISTOGRAM_BINS + index + k * GROUP_THREADS];
            low[k] += pair & 0xFFFF;
            high[k] += pair >> 16;
        }
    }
    [unroll] for (uint k = 0; k < WORDS_PER_THREAD; ++k)
    {
        const uint word = index + k * GROUP_THREADS;
        mergedHistogramUAV[2 * word] = low[k];
        mergedHistogramUAV[2 * word + 1] = high[k];
    }
}
