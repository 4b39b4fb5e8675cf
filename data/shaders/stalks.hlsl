// The base shader for plants made of thin stalks (undergrowth, herb and grass patches): their
// copies shrink away with distance where the stalks would be thinner than a pixel.
// Its entry points are base.hlsl's: vs_main and ps_main.
#define STALK_WIDTH 0.06
#include "base.hlsl"
