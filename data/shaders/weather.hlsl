// Rain and snow: one point per RainDrop (POSITION xyz in [0, 1), w a random number; TEXCOORD
// a draw of 0 to 32767: two random bytes, then two zero ones) placed in a box around the
// camera that scrolls down with time. The geometry stage turns a drop into a quad: a thin
// streak along its fall for rain, a small camera-facing flake for snow. Compiled with GS
// defined for the geometry entries.

#include "engineConstants.hlsli"
#include "sunParams.hlsli"

// The square the occlusion map shows: left x, top z, width (128) and depth (-128) in cells.
cbuffer occludeParams : register(b3)
{
    float4 occludeSquare;
};

// The scene's depth seen from straight above that square (orthographic, eye 256 units up,
// far plane 512 below it), and the view's depth.
Texture2D<float> texOcclude : register(t0);
Texture2D<float> texDepth : register(t1);

static const float occludeEyeHeight = 256.0;
static const float occludeDepthRange = 512.0;

static const float boxSize = 40.0;

struct DropIn
{
    float4 position : POSITION;
    float4 seed : TEXCOORD0;
};

struct DropOut
{
    float4 position : TEXCOORD1;
    float4 seed : TEXCOORD2;
};

struct DropPixel
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float alpha : TEXCOORD1;
};

// The drop's place in the box around the camera after falling for the engine's time (speed
// in boxes a second; the time wraps every 600 s to keep its fraction exact). The speed is
// rounded to whole boxes in those 600 s, so that every drop falls on through the wrap.
float3 dropPlace(float3 unit, float speed)
{
    const float seconds = float(asuint(g_EngineParam.x) % 600000u) * 0.001;
    float3 p = unit;
    p.y = frac(p.y - seconds * (round(speed * 600.0) / 600.0));
    return CameraVector + (p - 0.5) * boxSize;
}

DropOut fallingDrop(DropIn input, float speed)
{
    DropOut output;
    output.position = float4(dropPlace(input.position.xyz, speed * (0.75 + 0.5 * input.seed.x)), input.position.w);
    output.seed = input.seed;
    return output;
}

DropOut vs_rain(DropIn input)
{
    return fallingDrop(input, 0.6);
}

DropOut vs_snow(DropIn input)
{
    return fallingDrop(input, 0.05);
}

void emitQuad(float3 centre, float3 axisX, float3 axisY, float alpha, inout TriangleStream<DropPixel> stream)
{
    const float2 corners[4] = { float2(-1, -1), float2(-1, 1), float2(1, -1), float2(1, 1) };
    [unroll]
    for (int i = 0; i < 4; ++i)
    {
        DropPixel output;
        output.position = mul(float4(centre + axisX * corners[i].x + axisY * corners[i].y, 1.0), g_mViewProj);
        output.uv = corners[i] * 0.5 + 0.5;
        output.alpha = alpha;
        stream.Append(output);
    }
    stream.RestartStrip();
}

// A drop under a roof or a tree (below what the occlusion map saw from above) is not drawn.
bool sheltered(float3 p)
{
    float2 uv = float2((p.x - occludeSquare.x) / occludeSquare.z, (p.z - occludeSquare.y) / occludeSquare.w);
    if (any(uv < 0.0) || any(uv >= 1.0))
        return false;
    uint width, height;
    texOcclude.GetDimensions(width, height);
    float depth = texOcclude.Load(int3(uv * float2(width, height), 0));
    return p.y < occludeEyeHeight - depth * occludeDepthRange;
}

[maxvertexcount(4)]
void gs_rain(point DropOut input[1], inout TriangleStream<DropPixel> stream)
{
    if (sheltered(input[0].position.xyz))
        return;
    const float3 right = g_mViewInv[0].xyz;
    emitQuad(input[0].position.xyz, right * 0.01, float3(0.0, 0.35, 0.0), 0.25 + 0.25 * input[0].seed.y, stream);
}

[maxvertexcount(4)]
void gs_snow(point DropOut input[1], inout TriangleStream<DropPixel> stream)
{
    if (sheltered(input[0].position.xyz))
        return;
    const float size = 0.03 + 0.03 * input[0].seed.y;
    emitQuad(input[0].position.xyz, g_mViewInv[0].xyz * size, g_mViewInv[1].xyz * size, 0.8, stream);
}

// Drops behind the scene (ground, buildings) are hidden: the pass has no depth target.
void hideBehindScene(DropPixel input)
{
    if (input.position.z > texDepth.Load(int3(input.position.xy, 0)))
        discard;
}

float4 ps_rain(DropPixel input) : SV_Target
{
    hideBehindScene(input);
    const float edge = 1.0 - abs(input.uv.x * 2.0 - 1.0);
    return float4(ambientColor.rgb + sunColor.rgb * 0.3, input.alpha * edge);
}

float4 ps_snow(DropPixel input) : SV_Target
{
    hideBehindScene(input);
    const float2 d = input.uv * 2.0 - 1.0;
    return float4(1.0, 1.0, 1.0, input.alpha * saturate(1.0 - dot(d, d)));
}
