// Colour grading: the source pixel looked up in the 16^3 colour table. vs_main makes a
// full-screen quad from the vertex index alone (4 vertices, triangle strip) with the
// position in the image, which is read through the device's point sampler (slot 2): a sample
// at level 0 costs software rasterisers less than a texel load.
Texture2D texSrc : register(t0);
Texture3D texLUT : register(t1);
SamplerState samplerPointWrap : register(s2);
SamplerState samplerLinearClamp : register(s3);

struct GradeVertex
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

GradeVertex vs_main(uint id : SV_VertexID)
{
    GradeVertex output;
    float2 corner = float2(id & 1, (id >> 1) & 1);
    output.position = float4(corner * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.0, 1.0);
    output.uv = corner;
    return output;
}

float4 ps_main(GradeVertex input) : SV_Target
{
    // Interpolated to within far less than half a texel of the pixel's centre.
    float4 colour = texSrc.SampleLevel(samplerPointWrap, input.uv, 0);
    // Texel centres: 0 maps to the first, 1 to the last.
    float3 at = saturate(colour.rgb) * (15.0 / 16.0) + (0.5 / 16.0);
    return float4(texLUT.SampleLevel(samplerLinearClamp, at, 0).rgb, colour.a);
}
