#include "game/render/AmbientOcclusionPass_Shaders.h"

#include <string>

namespace QNL::AmbientOcclusionPass::gpu {

namespace {

std::string number(int n) {
    return std::to_string(n);
}

} // namespace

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

// Point sampling at the pixel's own texture coordinate reads its own texel: loaded.
const char* const lineariseDepthPS = R"(
Texture2D<float> tDepth : register(t0);
SamplerState PointSampler : register(s0);
float main(PostVertex input) : SV_Target
{
    float d = tDepth.Load(int3(int2(input.pos.xy), 0));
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

// Horizon occlusion along rows (or, with COLUMNS, along columns), STEP pixels apart: the
// part that does not depend on the step.
const char* const lineCommonCS = R"(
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

// Point sampling with clamped addressing at a texel centre is the texel itself: loaded.
float depthAt(int2 texel)
{
    return tLinearDepth.Load(int3(clamp(texel, int2(0, 0), int2(g_AOResolution) - 1), 0));
}

// (view coordinate along the line, depth) of a pixel.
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

// The sample d away from the point raises the horizon when it is within the radius and
// above it; the occlusion grows by the rise of the horizon's sine, weighted.
void horizonStep(float2 d, float weight, inout float horizon, inout float horizonSine, inout float ao)
{
    if (dot(d, d) < g_R2)
    {
        float slope = -d.y / (abs(d.x) + 0.000001);
        if (slope > horizon)
        {
            float sine = sineOf(slope);
            ao += (sine - horizonSine) * weight;
            horizon = slope;
            horizonSine = sine;
        }
    }
}
)";

// A thread works out RUN pixels STEP apart, which share all but one of their samples: the
// window w0 .. w16 (w8 the point, w<8 + j> the sample j steps further) slides along in
// registers and each step fetches one new sample. The window is written out as variables,
// without arrays or group-shared memory: software rasterisers keep those in memory that
// they reach one thread at a time.
std::string lineOcclusionCS() {
    static const char* const weights[8] = {"1.0",      "0.940612", "0.782784", "0.576361",
                                           "0.375464", "0.216403", "0.110352", "0.0497871"};
    std::string s = lineCommonCS;
    s += "[numthreads(THREADS, 1, 1)]\n"
         "void main(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID)\n{\n"
         "    int start = int(group.x) * 320;\n"
         "    int across = int(group.y);\n"
         "#ifdef COLUMNS\n    int limit = int(g_AOResolution.y);\n#else\n    int limit = "
         "int(g_AOResolution.x);\n#endif\n"
         "    int base = int(thread.x / STEP) * (RUN * STEP) + int(thread.x % STEP);\n";
    for (int m = 0; m < 17; ++m)
        s += "    float2 w" + number(m) + " = fetchLine(start + base + (" + number(m - 8) +
             ") * STEP, across);\n";
    s += "    for (int k = 0; k < RUN; ++k)\n    {\n"
         "        int local = base + k * STEP;\n"
         "        int along = start + local;\n"
         "        if (local >= 320 || along >= limit)\n            break;\n"
         "        float2 p = w8;\n"
         "#if STEP == 1\n        float2 toLeft = p - w7;\n        float2 toRight = w9 - p;\n#else\n"
         "        float2 toLeft = p - fetchLine(along - 1, across);\n"
         "        float2 toRight = fetchLine(along + 1, across) - p;\n#endif\n"
         "        float2 tangent = dot(toLeft, toLeft) < dot(toRight, toRight) ? toLeft : toRight;\n"
         "        float slope = -tangent.y / (abs(tangent.x) + 0.000001);\n";
    for (int direction : {1, -1}) {
        const std::string side = direction > 0 ? "Right" : "Left";
        s +=
            "        float horizon" + side + " = " + (direction > 0 ? "" : "-") + "slope + g_TanAngleBias;\n";
        s += "        float sine" + side + " = sineOf(horizon" + side + ");\n";
        s += "        float ao" + side + " = 0.0;\n";
        for (int j = 1; j <= 8; ++j)
            s += "        horizonStep(w" + number(8 + direction * j) + " - p, " + weights[j - 1] +
                 ", horizon" + side + ", sine" + side + ", ao" + side + ");\n";
    }
    s += "        float ao = aoRight + aoLeft;\n"
         "#ifdef COLUMNS\n"
         "        uint2 pixel = uint2(across, along);\n"
         "        float rowSum = tAOX.Load(int3(pixel, 0));\n"
         "        uOutputBuffer2[pixel] = float2(saturate(1.0 - 0.25 * g_Strength * (rowSum + ao)), p.y);\n"
         "#else\n"
         "        uOutputBuffer[uint2(along, across)] = ao;\n"
         "#endif\n";
    for (int m = 0; m < 16; ++m)
        s += "        w" + number(m) + " = w" + number(m + 1) + ";\n";
    s += "        w16 = fetchLine(along + 9 * STEP, across);\n    }\n}\n";
    return s;
}

// Depth-aware blur along rows (or columns), radius 2 * BLUR_INDEX: the part that does not
// depend on the radius.
const char* const blurCommonCS = R"(
#define KERNEL_RADIUS (2 * BLUR_INDEX)
#define RUN 40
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

int2 texelOf(int along, int across)
{
#ifdef COLUMNS
    int2 texel = int2(across, along);
#else
    int2 texel = int2(along, across);
#endif
    return clamp(texel, int2(0, 0), int2(g_FullResolution) - 1);
}

// The pair at a full-resolution texel. (At half resolution the occlusion is scaled up: the
// texel that point sampling at the pixel's centre would take, loaded.)
float2 pairAt(int along, int across)
{
#ifdef SPLIT
    int2 texel = texelOf(along, across);
    float2 uv = (float2(texel) + 0.5) * g_InvFullResolution;
    int2 aoTexel = min(int2(floor(uv * g_AOResolution)), int2(g_AOResolution) - 1);
    return float2(tAO.Load(int3(aoTexel, 0)), tLinDepth.Load(int3(texel, 0)));
#else
    return tAoLinDepth.Load(int3(texelOf(along, across), 0)).xy;
#endif
}

// The mean of the pairs at along - 1 and along: the previous pixel is kept in "last" and the
// new one fetched. At half resolution the occlusion comes from one linear fetch at the border
// between the two pixels, which scales it up as well.
#ifdef SPLIT
float2 meanAt(int along, int across, inout float2 last)
{
#ifdef COLUMNS
    float2 uv = float2(float(across) + 0.5, float(along)) * g_InvFullResolution;
#else
    float2 uv = float2(float(along), float(across) + 0.5) * g_InvFullResolution;
#endif
    float next = tLinDepth.Load(int3(texelOf(along, across), 0));
    float depth = 0.5 * (last.y + next);
    last.y = next;
    return float2(tAO.SampleLevel(LinearSamplerClamp, uv, 0), depth);
}
#else
float2 meanAt(int along, int across, inout float2 last)
{
    float2 next = pairAt(along, across);
    float2 mean = 0.5 * (last + next);
    last = next;
    return mean;
}
#endif

// The distance's Gaussian weight where the depth is close enough, else none.
float blurWeight(float gaussian, float depth, float centreDepth)
{
    return abs(depth - centreDepth) < g_BlurDepthThreshold ? gaussian : 0.0;
}
)";

// A thread blurs RUN neighbouring outputs. Its taps are means of two neighbouring pixels;
// the window of them, e<j> = the mean at along - radius + 1 + 2 j and o<j> the one after it,
// slides along in registers, so each step fetches one new pixel (at half resolution one
// linear fetch) and the centre. Written out per radius, as the line occlusion is.
std::string blurCS(int blurIndex) {
    const int radius = 2 * blurIndex;
    std::string s = blurCommonCS;
    s += "[numthreads(THREADS, 1, 1)]\n"
         "void main(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID)\n{\n"
         "    int across = int(group.y);\n"
         "    int first = int(group.x) * 320 + int(thread.x) * RUN;\n"
         "#ifdef COLUMNS\n    int limit = int(g_FullResolution.y);\n#else\n    int limit = "
         "int(g_FullResolution.x);\n#endif\n"
         "    float2 last = pairAt(first - KERNEL_RADIUS, across);\n";
    for (int i = 0; i < blurIndex; ++i) {
        const std::string distance = number(1 + 2 * i) + ".5";
        s += "    float g" + number(i) + " = exp2(-" + distance + " * " + distance + " * g_BlurFalloff);\n";
    }
    for (int j = 0; j < radius; ++j) {
        s += "    float2 e" + number(j) + " = meanAt(first - KERNEL_RADIUS + " + number(1 + 2 * j) +
             ", across, last);\n";
        s += "    float2 o" + number(j) + " = meanAt(first - KERNEL_RADIUS + " + number(2 + 2 * j) +
             ", across, last);\n";
    }
    s += "    for (int k = 0; k < RUN; ++k)\n    {\n"
         "        int along = first + k;\n"
         "        if (along >= limit)\n            break;\n"
         "        float2 centre = pairAt(along, across);\n"
         "        float total = centre.x;\n"
         "        float weights = 1.0;\n";
    for (int i = 0; i < blurIndex; ++i) {
        const std::string right = "o" + number(blurIndex + i), left = "e" + number(blurIndex - 1 - i);
        const std::string g = "g" + number(i);
        s += "        {\n"
             "            float wr = blurWeight(" +
             g + ", " + right +
             ".y, centre.y);\n"
             "            float wl = blurWeight(" +
             g + ", " + left +
             ".y, centre.y);\n"
             "            total += wr * " +
             right + ".x + wl * " + left +
             ".x;\n"
             "            weights += wr + wl;\n"
             "        }\n";
    }
    s += "#ifdef COLUMNS\n        uint2 pixel = uint2(across, along);\n#else\n        uint2 pixel = "
         "uint2(along, across);\n#endif\n"
         "        uOutputBuffer[pixel] = float2(total / weights, centre.y);\n";
    // One step along: the odd entries become the even ones.
    for (int j = 0; j < radius; ++j) {
        s += "        e" + number(j) + " = o" + number(j) + ";\n";
        if (j + 1 < radius)
            s += "        o" + number(j) + " = e" + number(j + 1) + ";\n";
    }
    if (radius > 0)
        s += "        o" + number(radius - 1) + " = meanAt(along + KERNEL_RADIUS + 1, across, last);\n";
    s += "    }\n}\n";
    return s;
}

// As the linearisation, the composite loads its own texel.
const char* const compositePS = R"(
Texture2D<float2> tAO : register(t0);
SamplerState PointSampler : register(s0);
float4 main(PostVertex input) : SV_Target
{
    float a = tAO.Load(int3(int2(input.pos.xy), 0)).x;
    return pow(saturate(a), g_PowExponent).xxxx;
}
)";

} // namespace QNL::AmbientOcclusionPass::gpu
