// The radius ring of the landscape (slot b3 while the ring draws): centre x, z and radius in
// cells, then the colour with red, green and blue squared and alpha as given.
#ifndef RADIUS_CONSTANTS_HLSLI
#define RADIUS_CONSTANTS_HLSLI

cbuffer RadiusConstants : register(b3)
{
    float4 radiusCircle;
    float4 radiusColour;
};

#endif
