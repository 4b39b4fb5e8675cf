// The base shader for plants made of thin stalks (undergrowth, herb and grass patches): their
// copies shrink away with distance where the stalks would be thinner than a pixel.
// Its entry points are base.hlsl's: vs_main, ps_main and, with GS, gs_main (a stage is built
// only when its entry point's name appears in the text).
#define STALK_WIDTH 0.06
#include "base.hlsl"
