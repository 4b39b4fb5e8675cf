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

#endif
