// What a G-buffer pass writes: albedo, the normal, and the material (specular strength,
// specular power, glow, 1).
#ifndef G_BUFFER_HLSLI
#define G_BUFFER_HLSLI

struct GBufferOut
{
    float4 color : SV_Target0;
    float4 normal : SV_Target1;
    float4 material : SV_Target2;
};

#endif
