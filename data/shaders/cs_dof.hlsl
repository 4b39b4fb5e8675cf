// Depth of field in three compute entries. The program puts TILE_SIZE_X and TILE_SIZE_Y
// (the thread-group size) in front of this text, and NO_NEAR_BLUR for the compose variant
// that keeps the near layer sharp.
//
// Depth is the view's 24-bit depth; it is made linear with the near plane 0.5 and the far
// plane 1000. A layer texel holds the colour and, in alpha, how much it is out of focus.

cbuffer DOFConstants : register(b0)
{
    uint width;
    uint height;
    uint groupsX;
    uint groupsY;
    float focusDistance;
};

Texture2D<float4> srvColor : register(t0);
Texture2D<float> srvDepth : register(t1);
Texture2D<float4> srvNear : register(t2);
Texture2D<float4> srvFar : register(t3);
RWTexture2D<float4> uavNear : register(u0);
RWTexture2D<float4> uavFar : register(u1);
RWTexture2D<float4> uavBlur : register(u2);

float linearDepth(float d)
{
    return 1.0 / (d * -1.999 + 2.0);
}

float outOfFocus(float z)
{
    return saturate(abs(z - focusDistance) / max(focusDistance, 1.0));
}

[numthreads(TILE_SIZE_X, TILE_SIZE_Y, 1)]
void cs_extract(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= width || id.y >= height)
        return;
    int2 full = int2(id.xy) * 2;
    float4 c = 0.25 * (srvColor.Load(int3(full, 0)) + srvColor.Load(int3(full + int2(1, 0), 0)) +
                       srvColor.Load(int3(full + int2(0, 1), 0)) + srvColor.Load(int3(full + int2(1, 1), 0)));
    float z = linearDepth(srvDepth.Load(int3(full, 0)));
    float blur = outOfFocus(z);
    uavNear[id.xy] = z < focusDistance ? float4(c.rgb, blur) : float4(c.rgb, 0.0);
    uavFar[id.xy] = z >= focusDistance ? float4(c.rgb, blur) : float4(c.rgb, 0.0);
}

[numthreads(TILE_SIZE_X, TILE_SIZE_Y, 1)]
void cs_blur(uint3 id : SV_DispatchThreadID)
{
    uint w, h;
    uavBlur.GetDimensions(w, h);
    if (id.x >= w || id.y >= h)
        return;
    float4 sum = 0.0;
    [unroll] for (int y = -1; y <= 1; ++y)
        [unroll] for (int x = -1; x <= 1; ++x)
            sum += srvColor.Load(int3(clamp(int2(id.xy) + int2(x, y), int2(0, 0), int2(w, h) - 1), 0));
    uavBlur[id.xy] = sum / 9.0;
}

[numthreads(TILE_SIZE_X, TILE_SIZE_Y, 1)]
void cs_compose(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= width || id.y >= height)
        return;
    float4 sharp = srvColor.Load(int3(id.xy, 0));
    int2 halfPixel = min(int2(id.xy) / 2, int2(max(width / 2, 1u), max(height / 2, 1u)) - 1);
    float z = linearDepth(srvDepth.Load(int3(id.xy, 0)));
    float4 farLayer = srvFar.Load(int3(halfPixel, 0));
    float3 result = z >= focusDistance ? lerp(sharp.rgb, farLayer.rgb, outOfFocus(z)) : sharp.rgb;
#ifndef NO_NEAR_BLUR
    float4 nearLayer = srvNear.Load(int3(halfPixel, 0));
    result = lerp(result, nearLayer.rgb, saturate(nearLayer.a));
#endif
    uavNear[id.xy] = float4(result, sharp.a);
}
