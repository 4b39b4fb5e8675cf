// The sky lighting record of the scripts (sunParamsConstID), bound at slot b4 of all six
// stages. sunDir is the direction the sunlight travels; moonDir points toward the moon.
#ifndef SUN_PARAMS_HLSLI
#define SUN_PARAMS_HLSLI

cbuffer SunParamsConst : register(b4)
{
    float4 sunDir;
    float4 sunColor;
    float4 ambientColor;
    float4 moonDir;
    float4 moonColor;
    float4 skyParams;
    float4 fogParams;
    float4 fogColorSun;
    float4 fogColorOppositeSun;
    float4 weatherParams;
};

// The light that the shadow cascades are cast from, chosen as the frame chooses it: the moon
// while the sun gives no light (sunColor.x below 0.001), else the sun. toLight is the unit
// vector toward it (zero when the record gives no direction).
struct MainLight
{
    float3 toLight;
    float3 colour;
};

MainLight mainLight()
{
    const bool moon = sunColor.x < 0.001;
    const float3 toward = moon ? moonDir.xyz : -sunDir.xyz;
    MainLight light;
    light.toLight = dot(toward, toward) > 0.0 ? normalize(toward) : float3(0.0, 0.0, 0.0);
    light.colour = moon ? moonColor.rgb : sunColor.rgb;
    return light;
}

#endif
