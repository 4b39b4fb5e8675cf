#include "game/render/AmbientOcclusionPass_Shaders.h"

namespace QNL::AmbientOcclusionPass::gpu {

const char* const shaderCommon = R"(
cbuffer GlobalConstantBuffer : register(b0)
{
    float2 g_FullResolution;
    float2 g_InvFullResolution;
    float2 g_AOResolution;
    float2 g_InvAOResolution;
    float2 g_FocalLen;
    float2 g_InvFocalLen;
    float2 g_UVToViewA;
    float2 g_UVToViewB;
    float g_R;
    float g_R2;
    float g_NegInvR2;
    float g_MaxRadiusPixels;
    float g_AngleBias;
    float g_TanAngleBias;
    float g_PowExponent;
    float g_Strength;
    float g_BlurDepthThreshold;
    float g_BlurFalloff;
    float g_LinA;
    float g_LinB;
};

struct PostVertex
{
    float4 pos : SV_Position;
    float2 uv : TEXCOORD0;
};
)";

const char* const fullScreenVS = R"(
PostVertex main(uint id : SV_VertexID)
{
    PostVertex output;
    float u = float((id * 2) & 2);
    float v = float(id & 2);
    output.pos = float4(2.0 * u - 1.0, 1.0 - 2.0 * v, 0.0, 1.0);
    output.uv = float2(u, v);
    return output;
}
)";

const char* const lineariseDepthPS = R"(
Texture2D<float> tDepth : register(t0);
SamplerState PointSampler : register(s0);
float main(PostVertex input) : SV_Target
{
    float d = tDepth.SampleLevel(PointSampler, input.uv, 0);
    return 1.0 / (d * g_LinA + g_LinB);
}
)";

const char* const downsampleDepthPS = R"(
Texture2D<float> tDepth : register(t0);
float main(PostVertex input) : SV_Target
{
    return tDepth.Load(int3(int2(input.pos.xy) * 2, 0));
}
)";

// Horizon occlusion along rows (or, with COLUMNS, along columns), STEP pixels apart.
const char* const lineOcclusionCS = R"(
#define APRON (8 * STEP)
#define LINE_LOAD (320 + 2 * APRON)
#define RUN 8
#define THREADS (((320 + RUN * STEP - 1) / (RUN * STEP)) * STEP)
Texture2D<float> tLinearDepth : register(t0);
SamplerState PointClampSampler : register(s0);
#ifdef COLUMNS
Texture2D<float> tAOX : register(t1);
RWTexture2D<float2> uOutputBuffer2 : register(u0);
#else
RWTexture2D<float> uOutputBuffer : register(u0);
#endif
groupshared float2 lineData[LINE_LOAD];

static const float sampleWeights[8] = {1.0, 0.940612, 0.782784, 0.576361, 0.375464, 0.216403, 0.110352, 0.0497871};

// Point sampling with clamped addressing at a texel centre is the texel itself: loaded.
float depthAt(int2 texel)
{
    return tLinearDepth.Load(int3(clamp(texel, int2(0, 0), int2(g_AOResolution) - 1), 0));
}

float2 fetchLine(int along, int across)
{
#ifdef COLUMNS
    float2 uv = (float2(across, along) + 0.5) * g_InvAOResolution;
    float z = depthAt(int2(across, along));
    return float2((g_UVToViewA.y * uv.y + g_UVToViewB.y) * z, z);
#else
    float2 uv = (float2(along, across) + 0.5) * g_InvAOResolution;
    float z = depthAt(int2(along, across));
    return float2((g_UVToViewA.x * uv.x + g_UVToViewB.x) * z, z);
#endif
}

float sineOf(float t)
{
    return t / sqrt(1.0 + t * t);
}

// Occlusion towards one side of a point from the window of its line: window[8] is the
// point, window[8 + j * direction] the sample j steps away.
float directionOcclusion(float2 window[17], int direction, float tangentSlope)
{
    float2 p = window[8];
    float horizon = tangentSlope + g_TanAngleBias;
    float horizonSine = sineOf(horizon);
    float ao = 0.0;
    [unroll] for (int j = 1; j <= 8; ++j)
    {
        float2 d = window[8 + direction * j] - p;
        if (dot(d, d) < g_R2)
        {
            float slope = -d.y / (abs(d.x) + 0.000001);
            if (slope > horizon)
            {
                float sine = sineOf(slope);
                ao += (sine - horizonSine) * sampleWeights[j - 1];
                horizon = slope;
                horizonSine = sine;
            }
        }
    }
    return ao;
}

float2 lineAt(int index)
{
    return lineData[min(index, LINE_LOAD - 1)];
}

// A thread works out RUN pixels STEP apart, which share all but one of their samples: the
// window slides along in registers and each step reads one new sample.
[numthreads(THREADS, 1, 1)]
void main(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID)
{
    int start = int(group.x) * 320;
    int across = int(group.y);
    for (uint i = thread.x; i < LINE_LOAD; i += THREADS)
        lineData[i] = fetchLine(start - APRON + int(i), across);
    GroupMemoryBarrierWithGroupSync();
#ifdef COLUMNS
    int limit = int(g_AOResolution.y);
#else
    int limit = int(g_AOResolution.x);
#endif
    int base = int(thread.x / STEP) * (RUN * STEP) + int(thread.x % STEP);
    float2 window[17];
    [unroll] for (int m = 0; m < 17; ++m)
        window[m] = lineAt(base + APRON + (m - 8) * STEP);
    [unroll] for (int k = 0; k < RUN; ++k)
    {
        int local = base + k * STEP;
        int along = start + local;
        int centre = local + APRON;
        float2 p = window[8];
#if STEP == 1
        float2 toLeft = p - window[7];
        float2 toRight = window[9] - p;
#else
        float2 toLeft = p - lineAt(centre - 1);
        float2 toRight = lineAt(centre + 1) - p;
#endif
        float2 tangent = dot(toLeft, toLeft) < dot(toRight, toRight) ? toLeft : toRight;
        float slope = -tangent.y / (abs(tangent.x) + 0.000001);
        float ao = directionOcclusion(window, 1, slope) + directionOcclusion(window, -1, -slope);
        if (local < 320 && along < limit)
        {
#ifdef COLUMNS
            uint2 pixel = uint2(across, along);
            float rowSum = tAOX.Load(int3(pixel, 0));
            uOutputBuffer2[pixel] = float2(saturate(1.0 - 0.25 * g_Strength * (rowSum + ao)), p.y);
#else
            uOutputBuffer[uint2(along, across)] = ao;
#endif
        }
        if (k + 1 < RUN)
        {
            [unroll] for (int m = 0; m < 16; ++m)
                window[m] = window[m + 1];
            window[16] = lineAt(centre + 9 * STEP);
        }
    }
}
)";

// Depth-aware blur along rows (or columns), radius 2 * BLUR_INDEX; one linear fetch
// averages two neighbouring pixels.
const char* const blurCS = R"(
#define KERNEL_RADIUS (2 * BLUR_INDEX)
#define LINE_PAIRS (320 + 2 * KERNEL_RADIUS)
#define RUN 8
#define THREADS (320 / RUN)
#ifdef SPLIT
Texture2D<float> tAO : register(t0);
Texture2D<float> tLinDepth : register(t1);
#else
Texture2D<float2> tAoLinDepth : register(t0);
#endif
SamplerState PointClampSampler : register(s0);
SamplerState LinearSamplerClamp : register(s1);
RWTexture2D<float2> uOutputBuffer : register(u0);
groupshared float2 pairs[LINE_PAIRS];

float2 uvOf(float along, float across)
{
#ifdef COLUMNS
    return float2(across, along) * g_InvFullResolution;
#else
    return float2(along, across) * g_InvFullResolution;
#endif
}

int2 texelOf(int along, int across)
{
#ifdef COLUMNS
    int2 texel = int2(across, along);
#else
    int2 texel = int2(along, across);
#endif
    return clamp(texel, int2(0, 0), int2(g_FullResolution) - 1);
}

// The pair at a full-resolution texel. (At half resolution the occlusion is read through
// the sampler: it is scaled up.)
float2 pairAt(int along, int across)
{
#ifdef SPLIT
    int2 texel = texelOf(along, across);
    float2 uv = (float2(texel) + 0.5) * g_InvFullResolution;
    return float2(tAO.SampleLevel(PointClampSampler, uv, 0), tLinDepth.Load(int3(texel, 0)));
#else
    return tAoLinDepth.Load(int3(texelOf(along, across), 0)).xy;
#endif
}

// Linear filtering at the border between two texels along the line is their mean.
float2 fetchLinear(int along, int across)
{
#ifdef SPLIT
    float2 uv = uvOf(float(along), float(across) + 0.5);
    return float2(tAO.SampleLevel(LinearSamplerClamp, uv, 0), tLinDepth.SampleLevel(LinearSamplerClamp, uv, 0));
#else
    return 0.5 * (pairAt(along - 1, across) + pairAt(along, across));
#endif
}

float2 fetchPoint(int along, int across)
{
    return pairAt(along, across);
}

// The distance's Gaussian weight where the depth is close enough, else none.
float blurWeight(float gaussian, float depth, float centreDepth)
{
    return abs(depth - centreDepth) < g_BlurDepthThreshold ? gaussian : 0.0;
}

[numthreads(THREADS, 1, 1)]
void main(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID)
{
    int start = int(group.x) * 320;
    for (uint p = thread.x; p < LINE_PAIRS; p += THREADS)
        pairs[p] = fetchLinear(start - KERNEL_RADIUS + int(p) + 1, int(group.y));
    GroupMemoryBarrierWithGroupSync();
#ifdef COLUMNS
    int limit = int(g_FullResolution.y);
#else
    int limit = int(g_FullResolution.x);
#endif
    // A thread blurs RUN outputs two pixels apart, which share all but two of their taps:
    // the taps slide along in registers and each step reads two new ones.
    int base = int(thread.x / 2) * (2 * RUN) + int(thread.x % 2);
    float2 left[BLUR_INDEX + 1], right[BLUR_INDEX + 1];
    float gaussians[BLUR_INDEX + 1];
    [unroll] for (int i = 0; i < BLUR_INDEX; ++i)
    {
        float distance = 1.5 + 2.0 * float(i);
        gaussians[i] = exp2(-distance * distance * g_BlurFalloff);
        left[i] = pairs[base + KERNEL_RADIUS - 2 - 2 * i];
        right[i] = pairs[base + KERNEL_RADIUS + 1 + 2 * i];
    }
    [unroll] for (int k = 0; k < RUN; ++k)
    {
        int local = base + 2 * k;
        int along = start + local;
        float2 centre = fetchPoint(along, int(group.y));
        float total = centre.x;
        float weights = 1.0;
        [unroll] for (int i = 0; i < BLUR_INDEX; ++i)
        {
            float wr = blurWeight(gaussians[i], right[i].y, centre.y);
            float wl = blurWeight(gaussians[i], left[i].y, centre.y);
            total += wr * right[i].x + wl * left[i].x;
            weights += wr + wl;
        }
#ifdef COLUMNS
        uint2 pixel = uint2(group.y, along);
#else
        uint2 pixel = uint2(along, group.y);
#endif
        if (along < limit)
            uOutputBuffer[pixel] = float2(total / weights, centre.y);
#if BLUR_INDEX > 0
        if (k + 1 < RUN)
        {
            [unroll] for (int l = BLUR_INDEX - 1; l > 0; --l)
                left[l] = left[l - 1];
            left[0] = pairs[local + KERNEL_RADIUS];
            [unroll] for (int r = 0; r + 1 < BLUR_INDEX; ++r)
                right[r] = right[r + 1];
            right[BLUR_INDEX - 1] = pairs[local + 2 * KERNEL_RADIUS + 1];
        }
#endif
    }
}
)";

const char* const compositePS = R"(
Texture2D<float2> tAO : register(t0);
SamplerState PointSampler : register(s0);
float4 main(PostVertex input) : SV_Target
{
    float a = tAO.SampleLevel(PointSampler, input.uv, 0).x;
    return pow(saturate(a), g_PowExponent).xxxx;
}
)";

} // namespace QNL::AmbientOcclusionPass::gpu
