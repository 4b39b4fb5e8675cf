#include "game/render/AmbientOcclusionPass_Shaders.h"

#include <string>

namespace QNL::AmbientOcclusionPass::gpu {

namespace {

std::string number(int n) {
    return std::to_string(n);
}

// Steps of the blur written out in one pass of its loop (RUN is a multiple): the window of
// means then moves once for as many steps.
constexpr int blurUnroll = 4;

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

// Point sampling at the pixel's own texture coordinate reads its own texel (software
// rasterisers sample for less than they load).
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

// Horizon occlusion along rows (or, with COLUMNS, along columns), STEP pixels apart: the
// part that does not depend on the step.
const char* const lineCommonCS = R"(
// A thread's run fetches the 16 samples around it once: long runs fetch little more than
// one sample a pixel.
#define RUN 40
#define THREADS (((320 + RUN * STEP - 1) / (RUN * STEP)) * STEP)
Texture2D<float> tLinearDepth : register(t0);
SamplerState PointClampSampler : register(s0);
#ifdef COLUMNS
Texture2D<float> tAOX : register(t1);
RWTexture2D<float2> uOutputBuffer2 : register(u0);
#else
RWTexture2D<float> uOutputBuffer : register(u0);
#endif

// The linear depth of the pixel at uv, or of the line's nearest one: point sampling with
// clamped addressing at its centre. (DEPTH_BUFFER: from the depth buffer at twice the pixel,
// linearised as the downsampling does it.)
float depthAt(float2 uv, int2 pixel)
{
#ifdef DEPTH_BUFFER
    int2 texel = clamp(pixel, int2(0, 0), int2(g_AOResolution) - 1) * 2;
    float d = tLinearDepth.SampleLevel(PointClampSampler, (float2(texel) + 0.5) * g_InvFullResolution, 0);
    return 1.0 / (d * g_LinA + g_LinB);
#else
    return tLinearDepth.SampleLevel(PointClampSampler, uv, 0);
#endif
}

// (view coordinate along the line, depth) of a pixel.
float2 fetchLine(int along, int across)
{
#ifdef COLUMNS
    float2 uv = (float2(across, along) + 0.5) * g_InvAOResolution;
    float z = depthAt(uv, int2(across, along));
    return float2((g_UVToViewA.y * uv.y + g_UVToViewB.y) * z, z);
#else
    float2 uv = (float2(along, across) + 0.5) * g_InvAOResolution;
    float z = depthAt(uv, int2(along, across));
    return float2((g_UVToViewA.x * uv.x + g_UVToViewB.x) * z, z);
#endif
}

float sineOf(float t)
{
    return t / sqrt(1.0 + t * t);
}

// The sample d away from the point raises the horizon when it is within the radius and
// above it; the occlusion grows by the rise of the horizon's sine, weighted. Worked out
// whole and chosen: software rasterisers run both sides of a branch anyway.
void horizonStep(float2 d, float weight, inout float horizon, inout float horizonSine, inout float ao)
{
    float slope = -d.y / (abs(d.x) + 0.000001);
    bool rises = dot(d, d) < g_R2 && slope > horizon;
    float sine = sineOf(slope);
    float raised = ao + (sine - horizonSine) * weight;
    ao = rises ? raised : ao;
    horizon = rises ? slope : horizon;
    horizonSine = rises ? sine : horizonSine;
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
         "    int segment = 320;\n"
         "    int base = int(thread.x / STEP) * (RUN * STEP) + int(thread.x % STEP);\n"
         "#ifdef COLUMNS\n"
         "    int limit = int(g_AOResolution.y);\n"
         "#if STEP == 1\n"
         "    // Where a whole block of eight columns exists, eight neighbouring columns side by\n"
         "    // side, as the column blur does, a run of 40 pixels each.\n"
         "    int block = int(group.y) & ~7;\n"
         "    if (block + 8 <= int(g_AOResolution.x))\n"
         "    {\n"
         "        across = block + int(thread.x & 7);\n"
         "        segment = 320 / 8;\n"
         "        start = (int(group.x) * 8 + (int(group.y) & 7)) * segment;\n"
         "        base = int(thread.x >> 3) * RUN;\n"
         "    }\n"
         "#endif\n"
         "#else\n"
         "    int limit = int(g_AOResolution.x);\n"
         "#endif\n"
         "    // A run past the line's end fetches no window (a block's last groups hold no run).\n"
         "    if (base >= segment || start + base >= limit)\n        return;\n";
    for (int m = 0; m < 17; ++m)
        s += "    float2 w" + number(m) + " = fetchLine(start + base + (" + number(m - 8) +
             ") * STEP, across);\n";
    s += "    for (int k = 0; k < RUN; ++k)\n    {\n"
         "        int local = base + k * STEP;\n"
         "        int along = start + local;\n"
         "        if (local >= segment || along >= limit)\n            break;\n"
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
         "        float2 pixelUv = (float2(pixel) + 0.5) * g_InvAOResolution;\n"
         "        float rowSum = tAOX.SampleLevel(PointClampSampler, pixelUv, 0);\n"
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
#ifdef COMPOSITE
// The column blur that writes the occlusion factor itself, as the composite draws it.
RWTexture2D<float> uOutputBuffer : register(u0);

// A value of 0..1 as a half float store keeps it: rounded towards zero, to ten bits past the
// leading one, or to whole steps of 2^-24 below the least normal half.
float storedHalf(float v)
{
    float normal = asfloat(asuint(v) & ~0x1FFFu);
    float subnormal = floor(v * 16777216.0) * (1.0 / 16777216.0);
    return v < 6.103515625e-05 ? subnormal : normal;
}

// The composite's factor of the blurred occlusion it would read from the half floats.
float factorOf(float occlusion)
{
    return pow(saturate(storedHalf(occlusion)), g_PowExponent);
}
#else
RWTexture2D<float2> uOutputBuffer : register(u0);
#endif

int2 texelOf(int along, int across)
{
#ifdef COLUMNS
    int2 texel = int2(across, along);
#else
    int2 texel = int2(along, across);
#endif
    return clamp(texel, int2(0, 0), int2(g_FullResolution) - 1);
}

// The texture coordinate of a full-resolution pixel's centre: point sampling there with
// clamped addressing takes the pixel, or the line's nearest one (software rasterisers
// sample for less than they load).
float2 pixelUv(int along, int across)
{
#ifdef COLUMNS
    return (float2(across, along) + 0.5) * g_InvFullResolution;
#else
    return (float2(along, across) + 0.5) * g_InvFullResolution;
#endif
}

// The linear depth of the pixel at uv (DEPTH_BUFFER: linearised here from the depth buffer).
#ifdef SPLIT
float linearDepthAt(float2 uv)
{
#ifdef DEPTH_BUFFER
    float d = tLinDepth.SampleLevel(PointClampSampler, uv, 0);
    return 1.0 / (d * g_LinA + g_LinB);
#else
    return tLinDepth.SampleLevel(PointClampSampler, uv, 0);
#endif
}
#endif

// The pair at a full-resolution texel. (At half resolution the occlusion is scaled up: the
// texel that point sampling at the pixel's centre would take, loaded.)
float2 pairAt(int along, int across)
{
#ifdef SPLIT
    int2 texel = texelOf(along, across);
    float2 uv = (float2(texel) + 0.5) * g_InvFullResolution;
    int2 aoTexel = min(int2(floor(uv * g_AOResolution)), int2(g_AOResolution) - 1);
    return float2(tAO.Load(int3(aoTexel, 0)), linearDepthAt(pixelUv(along, across)));
#else
    return tAoLinDepth.SampleLevel(PointClampSampler, pixelUv(along, across), 0).xy;
#endif
}

// The mean of the pairs at along - 1 and along: the previous pixel is kept in "last" and the
// new one fetched. At half resolution the occlusion is what a linear filter at the border
// between the two pixels gives, which scales it up as well: one gather takes the filter's
// four texels, blended here by its weights; among them is the texel that point sampling at
// the centre of pixel along takes, kept in "last" for centreAt.
#ifdef SPLIT
float2 meanAt(int along, int across, inout float2 last)
{
    float2 uv = float2(float(along), float(across) + 0.5) * g_InvFullResolution;
    float2 position = uv * g_AOResolution - 0.5;
    int2 first = int2(floor(position));
    float2 weight = position - float2(first);
    // Gathered at the footprint's middle, so its texels are those the weights are for.
    float4 texels = tAO.GatherRed(LinearSamplerClamp, (float2(first) + 1.0) * g_InvAOResolution);
    float top = lerp(texels.w, texels.z, weight.x);
    float bottom = lerp(texels.x, texels.y, weight.x);
    // The centre texel's column and row: the footprint's first or second of each.
    int2 texel = texelOf(along, across);
    float2 centreUv = (float2(texel) + 0.5) * g_InvFullResolution;
    int2 aoTexel = min(int2(floor(centreUv * g_AOResolution)), int2(g_AOResolution) - 1);
    float2 centreRow = aoTexel.y > first.y ? texels.xy : texels.wz;
    last.x = aoTexel.x > first.x ? centreRow.y : centreRow.x;
    float next = linearDepthAt(pixelUv(along, across));
    float depth = 0.5 * (last.y + next);
    last.y = next;
    return float2(lerp(top, bottom, weight.y), depth);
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

// The centre pair at along from the pixel that the means fetched on their way ("last" kept
// after the mean that ends at along).
float2 centreAt(int along, int across, float2 kept)
{
    return kept;
}

#ifdef COLUMNS
// The column and first pixel of a thread's run. Where a whole block of eight columns exists,
// its threads take eight neighbouring columns side by side (their fetches then share cache
// lines; software rasterisers run them as one vector), and the block's groups split the
// columns into runs of RUN pixels; the columns past the last whole block run down their
// own group as the rows do.
void columnRun(int2 group, int thread, int columns, out int across, out int first)
{
    int block = group.y & ~7;
    if (block + 8 <= columns)
    {
        across = block + thread;
        first = (group.x * 8 + (group.y & 7)) * RUN;
    }
    else
    {
        across = group.y;
        first = group.x * 320 + thread * RUN;
    }
}
#endif

// The distance's Gaussian weight where the depth is close enough, else none.
float blurWeight(float gaussian, float depth, float centreDepth)
{
    return abs(depth - centreDepth) < g_BlurDepthThreshold ? gaussian : 0.0;
}
)";

// A thread blurs RUN neighbouring outputs. Its taps are means of two neighbouring pixels;
// the window of them slides along in registers, so each step fetches one new pixel (at half
// resolution one linear fetch beside it), and the centres are pixels the window fetched
// already (at half resolution their occlusion is loaded). Written out per radius, as the
// line occlusion is, blurUnroll steps at a time.
std::string blurCS(int blurIndex) {
    const int radius = 2 * blurIndex;
    std::string s = blurCommonCS;
    s += "[numthreads(THREADS, 1, 1)]\n"
         "void main(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID)\n{\n"
         "#ifdef COLUMNS\n"
         "    int across, first;\n"
         "    columnRun(int2(group.xy), int(thread.x), int(g_FullResolution.x), across, first);\n"
         "    int limit = int(g_FullResolution.y);\n"
         "#else\n"
         "    int across = int(group.y);\n"
         "    int first = int(group.x) * 320 + int(thread.x) * RUN;\n"
         "    int limit = int(g_FullResolution.x);\n"
         "#endif\n"
         "    if (first >= limit)\n        return;\n"
         "    float2 last = pairAt(first - KERNEL_RADIUS, across);\n";
    for (int i = 0; i < blurIndex; ++i) {
        const std::string distance = number(1 + 2 * i) + ".5";
        s += "    float g" + number(i) + " = exp2(-" + distance + " * " + distance + " * g_BlurFalloff);\n";
    }
    // m<n> is the mean at along - radius + 1 + n; the taps of the step u of an unrolled
    // block take the window from m<u> on.
    const int unroll = radius > 0 ? blurUnroll : 1;
    auto m = [](int n) { return "m" + number(n); };
    // c<n> is the pixel at along - radius + 1 + n, kept from m<n> for the centres.
    auto c = [](int n) { return "c" + number(n); };
    auto keep = [&](int n) { return n >= radius - 1 ? c(n) + " = last;\n" : std::string(); };
    for (int n = 0; n < 2 * radius; ++n)
        s += "    float2 " + m(n) + " = meanAt(first - KERNEL_RADIUS + " + number(1 + n) + ", across, last);\n" +
             (n >= radius - 1 ? "    float2 " + keep(n) : "");
    for (int n = 2 * radius; n < 2 * radius + unroll && radius > 0; ++n)
        s += "    float2 " + m(n) + ", " + c(n) + ";\n";
    s += "    for (int k = 0; k < RUN; k += " + number(unroll) + ")\n    {\n";
    for (int u = 0; u < unroll; ++u) {
        const std::string along = "along" + number(u);
        s += "        int " + along + " = first + k + " + number(u) + ";\n"
             "        if (" + along + " >= limit)\n            break;\n";
        if (u > 0)
            s += "        " + m(2 * radius - 1 + u) + " = meanAt(" + along + " + KERNEL_RADIUS, across, last);\n" +
                 "        " + keep(2 * radius - 1 + u);
        const std::string centre =
            radius > 0 ? "centreAt(" + along + ", across, " + c(radius - 1 + u) + ")" : "pairAt(" + along + ", across)";
        s += "        {\n"
             "        float2 centre = " + centre + ";\n"
             "        float total = centre.x;\n"
             "        float weights = 1.0;\n";
        for (int i = 0; i < blurIndex; ++i) {
            const std::string right = m(u + radius + 2 * i + 1), left = m(u + radius - 2 - 2 * i);
            const std::string g = "g" + number(i);
            s += "        {\n"
                 "            float wr = blurWeight(" + g + ", " + right + ".y, centre.y);\n"
                 "            float wl = blurWeight(" + g + ", " + left + ".y, centre.y);\n"
                 "            total += wr * " + right + ".x + wl * " + left + ".x;\n"
                 "            weights += wr + wl;\n"
                 "        }\n";
        }
        s += "#ifdef COLUMNS\n        uint2 pixel = uint2(across, " + along + ");\n#else\n        uint2 pixel = "
             "uint2(" + along + ", across);\n#endif\n"
             "#ifdef COMPOSITE\n"
             "        uOutputBuffer[pixel] = factorOf(total / weights);\n"
             "#else\n"
             "        uOutputBuffer[pixel] = float2(total / weights, centre.y);\n"
             "#endif\n"
             "        }\n";
    }
    // Along by the block: the window moves on by as many means.
    if (radius > 0) {
        s += "        " + m(2 * radius - 1 + unroll) + " = meanAt(first + k + " + number(unroll - 1) +
             " + KERNEL_RADIUS + 1, across, last);\n" + "        " + keep(2 * radius - 1 + unroll);
        for (int n = 0; n < 2 * radius; ++n)
            s += "        " + m(n) + " = " + m(n + unroll) + ";\n";
        for (int n = radius - 1; n < 2 * radius; ++n)
            s += "        " + c(n) + " = " + c(n + unroll) + ";\n";
    }
    s += "    }\n}\n";
    return s;
}

// As the linearisation, the composite point-samples its own texel.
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
