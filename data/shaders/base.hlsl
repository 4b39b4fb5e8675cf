// The base of the material schemes' shaders. The scheme build writes its defines and
// texture declarations before this text and the scheme's GetMaterialSetup after it.
// Passes: PASS_DEPTH (alpha only) and PASS_GBUFF (three targets: colour, normal, material).
// Vertices: the instanced format (instance data in slot 1) or, with USE_SKELETON, the
// skinned format. STALK_WIDTH (model units) fades instanced copies made of thin stalks with
// distance (shaders/stalks.hlsl). No geometry stage: a pass-through one would cost a software
// rasteriser a pass over every triangle on the drawing thread.

#include "engineConstants.hlsli"

#ifdef USE_SKELETON
// Bones: four texels a bone (its matrix rows), 1024 texels a line; entry i of
// g_startBoneIndex is the first texel of instance i's bones.
Texture2D<float4> g_bones : register(t11);
Buffer<uint> g_startBoneIndex : register(t12);
Buffer<float4> g_invBindPose : register(t13);

float4x4 loadBone(uint texel)
{
    int2 at = int2(texel % 1024, texel / 1024);
    return float4x4(g_bones.Load(int3(at, 0)), g_bones.Load(int3(at.x + 1, at.y, 0)),
                    g_bones.Load(int3(at.x + 2, at.y, 0)), g_bones.Load(int3(at.x + 3, at.y, 0)));
}

float4x4 skinMatrix(uint start, uint bone)
{
    float4x4 invBind = float4x4(g_invBindPose[bone * 4], g_invBindPose[bone * 4 + 1],
                                g_invBindPose[bone * 4 + 2], g_invBindPose[bone * 4 + 3]);
    return mul(invBind, loadBone(start + bone * 4));
}
#endif

SamplerState samLinear : register(s0);
SamplerState samPoint : register(s2);
Texture2D texDepth : register(t8);

struct VIn
{
    float4 position : POSITION;
    float4 vertexColor : COLOR0;
    float4 tc : TEXCOORD0;
    float4 tangent : TANGENT;
    float4 normal : NORMAL;
#ifdef USE_SKELETON
    uint4 bones : COLOR1;
    float4 weights : COLOR2;
    uint instance : SV_InstanceID;
#else
    // The instance record: translation (xyz, w 1), the brush's parameter vector, then the
    // world matrix's three axis rows (row vectors: row 0 is where the model's x axis goes).
    float4 instPlace : TEXCOORD1;
    float4 instParams : TEXCOORD2;
    float4 instRow0 : TEXCOORD3;
    float4 instRow1 : TEXCOORD4;
    float4 instRow2 : TEXCOORD5;
#endif
};

struct VOut
{
    float4 position : SV_Position;
    float4 tc : TEXCOORD0;
    float4 brushColor : COLOR0;
    float4 vertexColor : COLOR1;
    float3 t : TEXCOORD1;
    float3 b : TEXCOORD2;
    float3 n : TEXCOORD3;
    float3 world1 : TEXCOORD4;
    float3 world2 : TEXCOORD5;
    float3 world3 : TEXCOORD6;
    float3 worldPos : TEXCOORD7;
};

struct MatParamsStruct
{
    float4 Diffuse;
    float4 Normal;
    float4 Specular;
    float4 SpecPower;
    float4 Glow;
    float Alpha;
};

MatParamsStruct GetMaterialSetup(VOut Input, float3 View, float2 screenPos, bool bIsFrontFace);


VOut vs_main(VIn In)
{
    VOut Out;
    float3 position = In.position.xyz;
    float3 normal = In.normal.xyz;
    float3 tangent = In.tangent.xyz;
    float3 world1 = float3(1, 0, 0);
    float3 world2 = float3(0, 1, 0);
    float3 world3 = float3(0, 0, 1);
    float4 brush = float4(1, 1, 1, 1);
#ifdef USE_SKELETON
    uint start = g_startBoneIndex[In.instance];
    float4x4 skin = skinMatrix(start, In.bones.x) * In.weights.x + skinMatrix(start, In.bones.y) * In.weights.y +
                    skinMatrix(start, In.bones.z) * In.weights.z + skinMatrix(start, In.bones.w) * In.weights.w;
    position = mul(float4(position, 1), skin).xyz;
    normal = mul(normal, (float3x3)skin);
    tangent = mul(tangent, (float3x3)skin);
#else
    world1 = In.instRow0.xyz;
    world2 = In.instRow1.xyz;
    world3 = In.instRow2.xyz;
    position = position.x * world1 + position.y * world2 + position.z * world3 + In.instPlace.xyz;
    brush = In.instParams;
#ifdef STALK_WIDTH
    // Stalks thinner than about a pixel would alias into speckles: a copy shrinks into its
    // base as the distance takes its stalks' width on the screen from 1.5 down to 0.5 pixels,
    // and the ground's filtered texture shows there. Orthographic passes keep copies whole.
    if (g_mProj[3][3] == 0.0)
    {
        float toEye = max(distance(In.instPlace.xyz, CameraVector), 0.01);
        float widthPixels = STALK_WIDTH * length(world1) * 0.5 * g_EngineParam1.y * g_mProj[1][1] / toEye;
        position = lerp(In.instPlace.xyz, position, smoothstep(0.5, 1.5, widthPixels));
    }
#endif
#endif
#ifdef WIND_ANIMATION
    float time = asuint(g_EngineParam.x) * 0.001f;
    position.xz += sin(time + position.xz) * 0.05f * In.vertexColor.a;
#endif
    Out.position = mul(float4(position, 1), g_mViewProj);
    Out.tc = In.tc;
    Out.brushColor = brush;
    Out.vertexColor = In.vertexColor;
    Out.t = tangent;
    Out.n = normal;
    Out.b = cross(normal, tangent) * (In.tangent.w < 0 ? -1.0f : 1.0f);
    Out.world1 = world1;
    Out.world2 = world2;
    Out.world3 = world3;
    Out.worldPos = position;
    return Out;
}

MatParamsStruct materialSetupOf(VOut Input, bool front)
{
    float3 view = normalize(CameraVector - Input.worldPos);
    return GetMaterialSetup(Input, view, Input.position.xy, front);
}

#ifdef PASS_DEPTH
float4 ps_main(VOut Input, bool front : SV_IsFrontFace) : SV_Target0
{
    MatParamsStruct MatParams = materialSetupOf(Input, front);
#ifdef ALPHA_TEST
    clip(MatParams.Alpha - ALPHA_CLIP);
#endif
    return float4(Input.position.z, 0, 0, MatParams.Alpha);
}
#else
#include "gBuffer.hlsli"

GBufferOut ps_main(VOut Input, bool front : SV_IsFrontFace)
{
    MatParamsStruct MatParams = materialSetupOf(Input, front);
#ifdef ALPHA_TEST
    clip(MatParams.Alpha - ALPHA_CLIP);
#endif
    GBufferOut Out;
    Out.color = float4(MatParams.Diffuse.rgb, MatParams.Alpha);
    Out.normal = float4(MatParams.Normal.xyz * 0.5f + 0.5f, MatParams.Glow.x);
    Out.material = float4(MatParams.Specular.x, MatParams.SpecPower.x, MatParams.Glow.x, 1);
    return Out;
}
#endif
