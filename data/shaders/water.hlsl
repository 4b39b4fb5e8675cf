// The sea and lakes: one plane of four-point patches at height 0, tessellated up to MAX_TESS
// (32, 8 or 1 by the water quality) near the camera, waved in the domain shader and shaded
// with the sky, foam near the shore (the flow map's distance), ice and the scene depth. The
// direct light is the main light (sunParams.hlsli): the sun, or the moon while the sun gives
// no light. Its cascades shade what it lights: in shadow the glint goes and the water body,
// the foam and the ice keep only the ambient share of their light; the sky's reflection stays.
// With little light (dusk, night) the body, the foam and the ice dim as the light falls.
// The loader puts "#define LAND_WIDTH <N>" (and MAX_TESS for the hull shaders) in front.

#ifndef LAND_WIDTH
#define LAND_WIDTH 1024
#endif
#ifndef MAX_TESS
#define MAX_TESS 8
#endif

#include "engineConstants.hlsli"
#include "sunParams.hlsli"
#include "shadowCascades.hlsli"

// The water's times come from the application's milliseconds, each wrapped in whole numbers
// (exact) by the period of what it moves before it becomes a float, so that hours of play
// neither make it move in steps nor stretch it. At the wrap each pattern is where it started.
static const float twoPi = 6.28318531;

// The seconds into the waves' period of 62.832 s (about 20 pi): the waves' 1.3, 1.1 and 2.1
// radians a second are kept, to three millionths, as 13, 11 and 21 whole turns in it.
static const uint wavePeriodMs = 62832u;
static const float waveRate = twoPi / 62.832;

float waveTime()
{
    return float(asuint(g_EngineParam.x) % wavePeriodMs) * 0.001;
}

// The seconds into 1000 s, in which the two normal maps scroll 10 and 13 whole tiles.
float rippleTime()
{
    return float(asuint(g_EngineParam.x) % 1000000u) * 0.001;
}

// The foam drifts along the flow map 0.05 tiles a second in two layers, each restarting every
// 4 s half a cycle apart and fading out as it restarts, so that no layer drifts so far that
// it stretches where the flow turns.
static const uint foamCycleMs = 4000u;
static const float foamCycleTiles = 0.05 * 4.0;

// The share of the first foam layer's cycle that has passed.
float foamCycle()
{
    return float(asuint(g_EngineParam.x) % foamCycleMs) / float(foamCycleMs);
}

SamplerState samplerLinearWrap : register(s0);
SamplerState samplerLinearClamp : register(s3);

Texture2D<float> texDepth : register(t1);
Texture2D texNormals : register(t2);
TextureCube texSky : register(t3);
Texture2D texWater : register(t4);
Texture2D texFoam : register(t5);
Texture2D texIce : register(t6);

static const float landWidth = LAND_WIDTH;
static const float waterLevel = 0.0;

struct PlanePoint
{
    float4 position : POSITION;
};

PlanePoint vs_main(PlanePoint input)
{
    return input;
}

struct PatchFactors
{
    float edges[4] : SV_TessFactor;
    float inside[2] : SV_InsideTessFactor;
};

// Detail falls with the distance from the camera: at the game's field of view a triangle
// stays some 30 pixels across on a 720-line screen, as finer ones cost the rasteriser more
// than waves a few centimetres high show. Patches far outside the land keep 1.
float tessAt(float3 p)
{
    float d = distance(p, CameraVector);
    return clamp(MAX_TESS * 16.0 / max(d, 1.0), 1.0, MAX_TESS);
}

PatchFactors constants(InputPatch<PlanePoint, 4> patch)
{
    PatchFactors f;
    float3 p0 = patch[0].position.xyz, p1 = patch[1].position.xyz, p2 = patch[2].position.xyz,
           p3 = patch[3].position.xyz;
    // Edge k joins the points the domain shader puts at its two ends, so neighbours agree.
    f.edges[0] = tessAt((p0 + p3) * 0.5);
    f.edges[1] = tessAt((p0 + p1) * 0.5);
    f.edges[2] = tessAt((p1 + p2) * 0.5);
    f.edges[3] = tessAt((p3 + p2) * 0.5);
    f.inside[0] = f.inside[1] = tessAt((p0 + p1 + p2 + p3) * 0.25);
    return f;
}

[domain("quad")]
[partitioning("integer")]
[outputtopology("triangle_cw")]
[outputcontrolpoints(4)]
[patchconstantfunc("constants")]
PlanePoint hs_main(InputPatch<PlanePoint, 4> patch, uint i : SV_OutputControlPointID)
{
    return patch[i];
}

struct WaterVertex
{
    float4 position : SV_Position;
    float4 world : TEXCOORD1;
    float4 clip : TEXCOORD2;
};

float waveHeight(float2 p, float time)
{
    return 0.08 * sin(p.x * 0.35 + time * (13.0 * waveRate)) + 0.06 * sin(p.y * 0.27 - time * (11.0 * waveRate)) +
           0.03 * sin((p.x + p.y) * 0.9 + time * (21.0 * waveRate));
}

[domain("quad")]
WaterVertex ds_main(PatchFactors factors, float2 uv : SV_DomainLocation, const OutputPatch<PlanePoint, 4> patch)
{
    float4 a = lerp(patch[0].position, patch[1].position, uv.x);
    float4 b = lerp(patch[3].position, patch[2].position, uv.x);
    float3 p = lerp(a, b, uv.y).xyz;
    p.y = waterLevel + waveHeight(p.xz, waveTime());
    WaterVertex o;
    o.world = float4(p, 1.0);
    o.position = mul(float4(p, 1.0), g_mViewProj);
    o.clip = o.position;
    return o;
}

static const float3 luminance = float3(0.2126, 0.7152, 0.0722);
// The sun's and the sky's light (by luminance) from which on the water's own colours show
// at full strength: the sun of a winter midday gives about 1.5.
static const float fullLight = 1.0;

// The luminance of the main light (x) and of the ambient light (y) on a surface.
float2 surfaceLight(float3 normal, MainLight source)
{
    return float2(dot(source.colour, luminance) * saturate(dot(normal, source.toLight)),
                  max(dot(ambientColor.rgb, luminance), 0.0));
}

// The share of a lit surface's light that is left in the main light's shadow: the ambient
// light's share of ambient plus main light (by luminance), 1 while it gives the surface no light.
float shadowShare(float3 normal, MainLight source)
{
    float2 light = surfaceLight(normal, source);
    return light.x > 0.0 ? light.y / (light.y + light.x) : 1.0;
}

// The main light's and the sky's light on the surface against fullLight, at most 1: the water
// body, its foam and its ice dim with the land at dusk and at night.
float daylightShare(float3 normal, MainLight source)
{
    float2 light = surfaceLight(normal, source);
    return saturate((light.x + light.y) / fullLight);
}

float4 ps_main(WaterVertex input) : SV_Target0
{
    float2 uv = input.world.xz / landWidth;
    float time = rippleTime();
    float3 n1 = texNormals.Sample(samplerLinearWrap, input.world.xz / 24.0 + float2(time * 0.01, 0)).xyz * 2 - 1;
    float3 n2 = texNormals.Sample(samplerLinearWrap, input.world.xz / 37.0 - float2(0, time * 0.013)).xyz * 2 - 1;
    float3 normal = normalize(float3(n1.x + n2.x, 4.0, n1.y + n2.y));
    float3 view = normalize(input.world.xyz - CameraVector);
    float3 sky = texSky.Sample(samplerLinearClamp, reflect(view, normal)).rgb;
    float fresnel = 0.02 + 0.98 * pow(1.0 - saturate(dot(-view, normal)), 5.0);
    const MainLight source = mainLight();
    // The plane's own normal, not the waves', says what the cascades shade.
    static const float3 up = float3(0.0, 1.0, 0.0);
    float share = shadowShare(up, source);
    float shadow = share < 1.0 ? sunShadow(input.world.xyz, up, int2(input.position.xy)) : 1.0;
    float light = lerp(share, 1.0, shadow) * daylightShare(up, source);
    float3 colour = lerp(float3(0.02, 0.12, 0.16) * light, sky, fresnel);
    float glint = pow(saturate(dot(reflect(view, normal), source.toLight)), 200.0);
    colour += source.colour * glint * shadow;

    // The flow map: z is the distance from the coast (-1 at the shore), w is 1 on water.
    float4 flow = texWater.SampleLevel(samplerLinearClamp, uv, 0);
    float shore = saturate(1.0 - (flow.z + 1.0) * 4.0);
    float cycle = foamCycle(), later = frac(cycle + 0.5);
    float2 foamAt = input.world.xz / 6.0;
    float foamA = texFoam.Sample(samplerLinearWrap, foamAt + flow.xy * (cycle * foamCycleTiles)).r;
    float foamB = texFoam.Sample(samplerLinearWrap, foamAt + 0.5 + flow.xy * (later * foamCycleTiles)).r;
    float foam = lerp(foamA, foamB, abs(1.0 - 2.0 * cycle));
    colour = lerp(colour, float3(0.9, 0.95, 0.95) * light, saturate(foam * shore * 1.5));
    float noise = texNoiseRGB.Sample(samplerLinearWrap, input.world.xz / 128.0).g;
    float ice = saturate(sunDir.w * (noise * 2.0 - 0.5));
    colour = lerp(colour, texIce.Sample(samplerLinearWrap, input.world.xz / 16.0).rgb * light, ice);

    // Shallow water shows the ground: the alpha follows the depth below the surface.
    float2 screen = input.clip.xy / input.clip.w * float2(0.5, -0.5) + 0.5;
    uint width, height;
    texDepth.GetDimensions(width, height);
    float sceneDepth = texDepth.Load(int3(screen * float2(width, height), 0));
    // Ground in front of the surface hides it. The pass's depth test, biased toward the eye,
    // passes all this keeps and drops most of what lies deeper before it is shaded.
    clip(sceneDepth - input.clip.z / input.clip.w);
    float4 scene = mul(float4(input.clip.xy / input.clip.w, sceneDepth, 1.0), g_mViewProjInv);
    float below = distance(scene.xyz / scene.w, input.world.xyz);
    float alpha = saturate(below * 0.6 + shore * 0.3 + ice);
    return float4(colour, alpha);
}
