// The NEON kernels: four lanes, like SSE2, with fused multiply-adds where the code asks for
// them, like AVX2 + FMA. Every 64-bit ARM CPU has NEON, so they are chosen when compiling.

#include "engine/ShaperKernel.h"

#if KRAVELL_NEON_KERNELS

 #include <arm_neon.h>
 #include <cstdint>

namespace
{
struct NeonOps
{
    using V = float32x4_t;
    using VI = int32x4_t;
    static constexpr int width = 4;
    static V set (float value) noexcept { return vdupq_n_f32 (value); }
    static V load (const float* p) noexcept { return vld1q_f32 (p); }
    static void store (float* p, V v) noexcept { vst1q_f32 (p, v); }
    static V add (V a, V b) noexcept { return vaddq_f32 (a, b); }
    static V sub (V a, V b) noexcept { return vsubq_f32 (a, b); }
    static V mul (V a, V b) noexcept { return vmulq_f32 (a, b); }
    static V fma (V a, V b, V c) noexcept { return vfmaq_f32 (c, a, b); }
    static V fnma (V a, V b, V c) noexcept { return vfmsq_f32 (c, a, b); }
    static V div (V a, V b) noexcept { return vdivq_f32 (a, b); }
    static V reciprocal (V a) noexcept
    {
        // The estimate (8 bits) and two Newton steps: within two ulps, without the divider.
        auto r = vrecpeq_f32 (a);
        r = vmulq_f32 (r, vrecpsq_f32 (a, r));
        return vmulq_f32 (r, vrecpsq_f32 (a, r));
    }
    // As the x86 instructions do: a NaN in either operand gives the second, so a clamp turns
    // NaN into its bound and a NaN candidate never raises a peak. NEON's own min and max
    // would give the NaN.
    static V max (V a, V b) noexcept { return vbslq_f32 (vcgtq_f32 (a, b), a, b); }
    static V min (V a, V b) noexcept { return vbslq_f32 (vcltq_f32 (a, b), a, b); }
    static V abs (V a) noexcept { return vabsq_f32 (a); }
    static V greater (V a, V b) noexcept { return vreinterpretq_f32_u32 (vcgtq_f32 (a, b)); }
    static V select (V mask, V a, V b) noexcept { return vbslq_f32 (vreinterpretq_u32_f32 (mask), a, b); }
    static V maxIgnoringNaN (V candidate, V peak) noexcept { return max (candidate, peak); }
    static VI toInt (V a) noexcept { return vcvtnq_s32_f32 (a); } // to nearest, ties to even, as x86 rounds
    static V toFloat (VI a) noexcept { return vcvtq_f32_s32 (a); }
    static V pow2 (VI n) noexcept { return vreinterpretq_f32_s32 (vshlq_n_s32 (vaddq_s32 (n, vdupq_n_s32 (127)), 23)); }
    static float reduceMax (V a) noexcept { return vmaxvq_f32 (a); }
    static V set4 (float a, float b, float c, float d) noexcept
    {
        const float values[4] { a, b, c, d };
        return vld1q_f32 (values);
    }
    static V mask4 (bool a, bool b, bool c, bool d) noexcept
    {
        const std::uint32_t bits[4] { a ? ~0u : 0u, b ? ~0u : 0u, c ? ~0u : 0u, d ? ~0u : 0u };
        return vreinterpretq_f32_u32 (vld1q_u32 (bits));
    }
    static V keepFinite (V a) noexcept // NaN and infinities become 0
    {
        return vreinterpretq_f32_u32 (vandq_u32 (vreinterpretq_u32_f32 (a), vcleq_f32 (vabsq_f32 (a), vdupq_n_f32 (3.40282347e+38f))));
    }
    static V evenLanes (V a) noexcept { return vtrn1q_f32 (a, a); }
    static V oddLanes (V a) noexcept { return vtrn2q_f32 (a, a); }
};
} // namespace

 #include "engine/DetectorKernelImpl.h"
 #include "engine/ShaperKernelImpl.h"

void detectNeon (DetectorState& state, const FollowerCoefficients& coefficients, const DetectorLanes& lanes) noexcept
{
    detectLanesWith<NeonOps> (state, coefficients, lanes);
}

void shapeLanesNeon (const ShaperLanes& lanes, float& inputPeak, float& outputPeak) noexcept
{
    shapeLanesWith<NeonOps> (lanes, inputPeak, outputPeak);
}

void shapeWhileDetectingNeon (DetectorState& state, const FollowerCoefficients& coefficients, const DetectorLanes& next, const ShaperLanes* lanes, int numChannels, float* inputPeaks, float* outputPeaks) noexcept
{
    shapeWhileDetectingWith<NeonOps, NeonOps> (state, coefficients, next, lanes, numChannels, inputPeaks, outputPeaks);
}

#endif
