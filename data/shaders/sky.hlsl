// The sky dome and the blur of the sky cube.
// VSSky / PSSky: the unit dome (POSITION x, y, z, 1) seen from the origin by a cube-face camera;
// the colour runs from the horizon to the zenith, follows the sun's height and glows around
// the sun (SkyConstants.sunDir points toward the sun: the frame hands the sky the map's sun
// direction, whose height is above 0 by day).
// VSSkyBlur / PSSkyBlur: one triangle over the target; each pixel averages the sky cube (t5)
// over the cone whose cosine is the blur width around the direction the face camera sees there.

#include "engineConstants.hlsli"

cbuffer SkyConstants : register(b3)
{
    float4 sunDir;
};

cbuffer SkyBlurParams : register(b6)
{
    // Face index, blur width (cosine of the cone), target size, 1.
    float4 blurParams;
};

SamplerState samplerLinearClamp : register(s3);
TextureCube texSkyCube : register(t5);

struct SkyIn
{
    float4 position : POSITION;
};

struct SkyOut
{
    float4 position : SV_Position;
    float3 direction : TEXCOORD0;
};

SkyOut VSSky(SkyIn input)
{
    SkyOut output;
    output.position = mul(float4(input.position.xyz * 10.0, 1.0), g_mViewProj);
    output.direction = input.position.xyz;
    return output;
}

float4 PSSky(SkyOut input) : SV_Target
{
    const float3 direction = normalize(input.direction);
    const float3 sun = normalize(sunDir.xyz);
    const float day = saturate(sun.y * 3.0 + 0.35);
    const float dusk = saturate(1.0 - abs(sun.y) * 4.0);
    const float3 zenith = lerp(float3(0.01, 0.015, 0.05), float3(0.18, 0.38, 0.85), day);
    const float3 horizon = lerp(float3(0.04, 0.05, 0.1), float3(0.65, 0.75, 0.9), day) + float3(0.5, 0.2, 0.0) * dusk * day;
    const float height = saturate(direction.y);
    float3 colour = lerp(horizon, zenith, sqrt(height));
    const float toSun = saturate(dot(direction, sun));
    colour += float3(1.0, 0.85, 0.6) * (pow(toSun, 400.0) * 8.0 + pow(toSun, 12.0) * 0.35) * day;
    return float4(colour, 1.0);
}

struct BlurOut
{
    float4 position : SV_Position;
    float2 ndc : TEXCOORD0;
};

BlurOut VSSkyBlur(uint id : SV_VertexID)
{
    BlurOut output;
    const float2 corner = float2((id == 1) ? 3.0 : -1.0, (id == 2) ? 3.0 : -1.0);
    output.position = float4(corner, 0.5, 1.0);
    output.ndc = corner;
    return output;
}

float4 PSSkyBlur(BlurOut input) : SV_Target
{
    const float3 direction = normalize(mul(float4(input.ndc, 1.0, 0.0), g_mViewInv).xyz);
    const float3 side = normalize(abs(direction.y) < 0.99 ? cross(float3(0, 1, 0), direction) : cross(float3(1, 0, 0), direction));
    const float3 other = cross(direction, side);
    const float cone = acos(clamp(blurParams.y, 0.0, 1.0));
    float4 sum = texSkyCube.SampleLevel(samplerLinearClamp, direction, 0);
    float weight = 1.0;
    [loop]
    for (int ring = 1; ring <= 4; ++ring)
    {
        const float angle = cone * ring / 4.0;
        float s, c;
        sincos(angle, s, c);
        [loop]
        for (int k = 0; k < 8; ++k)
        {
            float ss, cc;
            sincos(6.2831853 * (k + 0.5 * ring) / 8.0, ss, cc);
            const float3 sample = direction * c + (side * cc + other * ss) * s;
            sum += texSkyCube.SampleLevel(samplerLinearClamp, sample, 0) * c;
            weight += c;
        }
    }
    return sum / weight;
}
