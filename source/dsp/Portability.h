#pragma once

// Everything in dsp/ that compilers spell differently: forced inlining, the lowest set bit, the
// processor's features, the vector registers the filter chain runs on, and where clang must
// compute what it would otherwise reorder into spills. The rest of dsp/ is standard C++. GCC
// and clang build every line here; the MSVC branches follow Microsoft's documented intrinsics
// and are checked on Linux only as far as the code goes.

#include <cstdint>

#if defined(_MSC_VER) && ! defined(__clang__)
#include <intrin.h>
#define RVEQ_ALWAYS_INLINE __forceinline
#define RVEQ_LAMBDA_INLINE
#define RVEQ_NEVER_INLINE __declspec(noinline)
#else
#define RVEQ_ALWAYS_INLINE inline __attribute__ ((always_inline))
#define RVEQ_LAMBDA_INLINE __attribute__ ((always_inline))
#define RVEQ_NEVER_INLINE __attribute__ ((noinline))
#endif

// The vector chain needs x86's SSE2, which every x86-64 processor has.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define RVEQ_VECTOR_CHAIN 1
#include <immintrin.h>
#if ! (defined(_MSC_VER) && ! defined(__clang__))
#include <cpuid.h>
#endif
#else
#define RVEQ_VECTOR_CHAIN 0
#endif

namespace portability
{
/** Index of the lowest set bit of a non-zero mask. */
inline int lowestBit (std::uint32_t mask) noexcept
{
#if defined(_MSC_VER) && ! defined(__clang__)
    unsigned long index = 0;
    _BitScanForward (&index, mask);
    return (int) index;
#else
    return __builtin_ctz (mask);
#endif
}

#if RVEQ_VECTOR_CHAIN
/** The vector paths the processor and its operating system can run. */
struct ProcessorFeatures
{
    bool avx2 = false;
    bool avx512 = false; // AVX-512 F and VL
};

namespace detail
{
struct Registers
{
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

inline Registers cpuid (std::uint32_t leaf, std::uint32_t subleaf) noexcept
{
    Registers r;
#if defined(_MSC_VER) && ! defined(__clang__)
    int values[4] {};
    __cpuidex (values, (int) leaf, (int) subleaf);
    r = { (std::uint32_t) values[0], (std::uint32_t) values[1], (std::uint32_t) values[2], (std::uint32_t) values[3] };
#else
    __cpuid_count (leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#endif
    return r;
}

/** Which register states the operating system saves on a switch (XCR0). */
inline std::uint64_t savedStates() noexcept
{
#if defined(_MSC_VER) && ! defined(__clang__)
    return _xgetbv (0);
#else
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return ((std::uint64_t) high << 32) | low;
#endif
}
} // namespace detail

inline ProcessorFeatures processorFeatures() noexcept
{
    ProcessorFeatures features;
    if (detail::cpuid (0, 0).eax < 7)
        return features;

    // The instructions alone are not enough: the system must save the wider registers too.
    const auto basic = detail::cpuid (1, 0);
    const auto hasXsave = (basic.ecx >> 27 & 1u) != 0;
    const auto hasAvx = (basic.ecx >> 28 & 1u) != 0;
    if (! (hasXsave && hasAvx))
        return features;

    const auto states = detail::savedStates();
    const auto extended = detail::cpuid (7, 0);
    const auto ymm = (states & 0x6u) == 0x6u;   // SSE and AVX state
    const auto zmm = (states & 0xe6u) == 0xe6u; // and the opmask and upper ZMM states
    features.avx2 = ymm && (extended.ebx >> 5 & 1u) != 0;
    features.avx512 = features.avx2 && zmm && (extended.ebx >> 16 & 1u) != 0 // F
                      && (extended.ebx >> 31 & 1u) != 0;                     // VL
    return features;
}
#endif
} // namespace portability

#if RVEQ_VECTOR_CHAIN
namespace portability
{
// The register types have internal linkage: the files that include them are compiled for
// different instruction sets, and an out-of-line copy made for AVX2 must never serve the SSE2
// path in another file.
namespace
{
/** The vector registers the including file may use: AVX-512 has 32, SSE2 and AVX2 have 16. */
inline constexpr int vectorRegisters =
#if defined(__AVX512F__)
    32;
#else
    16;
#endif

/** Whole-lane masks as comparisons make them: every bit of a lane set, or none. */
template <int width>
struct Mask;

/** `width` doubles in one register, with the arithmetic the chain needs. Every operation is the
    single IEEE operation per lane that the plain code performs, so lanes match it to the bit. */
template <int width>
struct Doubles;

template <>
struct Mask<2>
{
    __m128d v;

    Mask() noexcept = default; // uninitialised, as a register is; `Mask {}` is all clear
    RVEQ_ALWAYS_INLINE explicit Mask (__m128d bits) noexcept
        : v (bits)
    {
    }

    static RVEQ_ALWAYS_INLINE Mask fromLanes (const bool (&lanes)[2]) noexcept
    {
        return Mask (_mm_castsi128_pd (_mm_set_epi64x (lanes[1] ? -1 : 0, lanes[0] ? -1 : 0)));
    }

    RVEQ_ALWAYS_INLINE bool any() const noexcept { return _mm_movemask_pd (v) != 0; }
    RVEQ_ALWAYS_INLINE bool lane (int index) const noexcept { return (_mm_movemask_pd (v) >> index & 1) != 0; }

    friend RVEQ_ALWAYS_INLINE Mask operator& (Mask a, Mask b) noexcept { return Mask (_mm_and_pd (a.v, b.v)); }
    friend RVEQ_ALWAYS_INLINE Mask operator| (Mask a, Mask b) noexcept { return Mask (_mm_or_pd (a.v, b.v)); }
    /** a and not b. */
    friend RVEQ_ALWAYS_INLINE Mask without (Mask a, Mask b) noexcept { return Mask (_mm_andnot_pd (b.v, a.v)); }
};

template <>
struct Doubles<2>
{
    __m128d v;

    Doubles() noexcept = default; // uninitialised; `Doubles {}` is all zero
    RVEQ_ALWAYS_INLINE Doubles (double value) noexcept
        : v (_mm_set1_pd (value))
    {
    } // every lane
    RVEQ_ALWAYS_INLINE explicit Doubles (__m128d lanes) noexcept
        : v (lanes)
    {
    }

    static RVEQ_ALWAYS_INLINE Doubles load (const double* lanes) noexcept { return Doubles (_mm_loadu_pd (lanes)); }
    RVEQ_ALWAYS_INLINE void store (double* lanes) const noexcept { _mm_storeu_pd (lanes, v); }
    RVEQ_ALWAYS_INLINE double last() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    /** { fresh, earlier[0] }: each lane takes what the lane before it held. */
    static RVEQ_ALWAYS_INLINE Doubles shiftIn (double fresh, Doubles earlier) noexcept
    {
        return Doubles (_mm_unpacklo_pd (_mm_set_sd (fresh), earlier.v));
    }

    friend RVEQ_ALWAYS_INLINE Doubles operator+ (Doubles a, Doubles b) noexcept
    {
        return Doubles (_mm_add_pd (a.v, b.v));
    }
    friend RVEQ_ALWAYS_INLINE Doubles operator- (Doubles a, Doubles b) noexcept
    {
        return Doubles (_mm_sub_pd (a.v, b.v));
    }
    friend RVEQ_ALWAYS_INLINE Doubles operator* (Doubles a, Doubles b) noexcept
    {
        return Doubles (_mm_mul_pd (a.v, b.v));
    }

    friend RVEQ_ALWAYS_INLINE Mask<2> operator<(Doubles a, Doubles b) noexcept
    {
        return Mask<2> (_mm_cmplt_pd (a.v, b.v));
    }
    friend RVEQ_ALWAYS_INLINE Mask<2> operator> (Doubles a, Doubles b) noexcept
    {
        return Mask<2> (_mm_cmpgt_pd (a.v, b.v));
    }
    friend RVEQ_ALWAYS_INLINE Mask<2> operator>= (Doubles a, Doubles b) noexcept
    {
        return Mask<2> (_mm_cmpge_pd (a.v, b.v));
    }
    friend RVEQ_ALWAYS_INLINE Mask<2> operator== (Doubles a, Doubles b) noexcept
    {
        return Mask<2> (_mm_cmpeq_pd (a.v, b.v));
    }

    /** |a|: the sign bit cleared. */
    friend RVEQ_ALWAYS_INLINE Doubles magnitude (Doubles a) noexcept
    {
        return Doubles (_mm_and_pd (a.v, _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL))));
    }

    /** Where the mask is set, a; elsewhere b. */
    friend RVEQ_ALWAYS_INLINE Doubles select (Mask<2> m, Doubles a, Doubles b) noexcept
    {
        return Doubles (_mm_or_pd (_mm_and_pd (m.v, a.v), _mm_andnot_pd (m.v, b.v)));
    }
};

#if defined(__AVX2__)
template <>
struct Mask<4>
{
    __m256d v;

    Mask() noexcept = default;
    RVEQ_ALWAYS_INLINE explicit Mask (__m256d bits) noexcept
        : v (bits)
    {
    }

    static RVEQ_ALWAYS_INLINE Mask fromLanes (const bool (&lanes)[4]) noexcept
    {
        return Mask (_mm256_castsi256_pd (
            _mm256_set_epi64x (lanes[3] ? -1 : 0, lanes[2] ? -1 : 0, lanes[1] ? -1 : 0, lanes[0] ? -1 : 0)));
    }

    RVEQ_ALWAYS_INLINE bool any() const noexcept { return _mm256_movemask_pd (v) != 0; }
    RVEQ_ALWAYS_INLINE bool lane (int index) const noexcept { return (_mm256_movemask_pd (v) >> index & 1) != 0; }

    friend RVEQ_ALWAYS_INLINE Mask operator& (Mask a, Mask b) noexcept { return Mask (_mm256_and_pd (a.v, b.v)); }
    friend RVEQ_ALWAYS_INLINE Mask operator| (Mask a, Mask b) noexcept { return Mask (_mm256_or_pd (a.v, b.v)); }
    friend RVEQ_ALWAYS_INLINE Mask without (Mask a, Mask b) noexcept { return Mask (_mm256_andnot_pd (b.v, a.v)); }
};

template <>
struct Doubles<4>
{
    __m256d v;

    Doubles() noexcept = default;
    RVEQ_ALWAYS_INLINE Doubles (double value) noexcept
        : v (_mm256_set1_pd (value))
    {
    }
    RVEQ_ALWAYS_INLINE explicit Doubles (__m256d lanes) noexcept
        : v (lanes)
    {
    }

    static RVEQ_ALWAYS_INLINE Doubles load (const double* lanes) noexcept { return Doubles (_mm256_loadu_pd (lanes)); }
    RVEQ_ALWAYS_INLINE void store (double* lanes) const noexcept { _mm256_storeu_pd (lanes, v); }

    RVEQ_ALWAYS_INLINE double last() const noexcept
    {
        const auto high = _mm256_extractf128_pd (v, 1);
        return _mm_cvtsd_f64 (_mm_unpackhi_pd (high, high));
    }

    /** { fresh, earlier[0], earlier[1], earlier[2] }. */
    static RVEQ_ALWAYS_INLINE Doubles shiftIn (double fresh, Doubles earlier) noexcept
    {
        const auto moved = _mm256_permute4x64_pd (earlier.v, 0x90); // lanes 0, 0, 1, 2
        return Doubles (_mm256_blend_pd (moved, _mm256_set1_pd (fresh), 0x1));
    }

    friend RVEQ_ALWAYS_INLINE Doubles operator+ (Doubles a, Doubles b) noexcept
    {
        return Doubles (_mm256_add_pd (a.v, b.v));
    }
    friend RVEQ_ALWAYS_INLINE Doubles operator- (Doubles a, Doubles b) noexcept
    {
        return Doubles (_mm256_sub_pd (a.v, b.v));
    }
    friend RVEQ_ALWAYS_INLINE Doubles operator* (Doubles a, Doubles b) noexcept
    {
        return Doubles (_mm256_mul_pd (a.v, b.v));
    }

    friend RVEQ_ALWAYS_INLINE Mask<4> operator<(Doubles a, Doubles b) noexcept
    {
        return Mask<4> (_mm256_cmp_pd (a.v, b.v, _CMP_LT_OS));
    }
    friend RVEQ_ALWAYS_INLINE Mask<4> operator> (Doubles a, Doubles b) noexcept
    {
        return Mask<4> (_mm256_cmp_pd (a.v, b.v, _CMP_GT_OS));
    }
    friend RVEQ_ALWAYS_INLINE Mask<4> operator>= (Doubles a, Doubles b) noexcept
    {
        return Mask<4> (_mm256_cmp_pd (a.v, b.v, _CMP_GE_OS));
    }
    friend RVEQ_ALWAYS_INLINE Mask<4> operator== (Doubles a, Doubles b) noexcept
    {
        return Mask<4> (_mm256_cmp_pd (a.v, b.v, _CMP_EQ_OQ));
    }

    friend RVEQ_ALWAYS_INLINE Doubles magnitude (Doubles a) noexcept
    {
        return Doubles (_mm256_and_pd (a.v, _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffffLL))));
    }

    friend RVEQ_ALWAYS_INLINE Doubles select (Mask<4> m, Doubles a, Doubles b) noexcept
    {
        return Doubles (_mm256_blendv_pd (b.v, a.v, m.v));
    }
};
#endif

/** Has `value` worked out where this call stands, not later. The chain's delay values are
    needed only at the next sample, so clang moves their last subtraction and addition there
    and carries the three terms across the loop instead of the one result: with AVX2's sixteen
    registers those spill, and mid/side chains ran a fifth slower than GCC's build. GCC and
    MSVC leave the arithmetic where it is written. The empty statement emits nothing. */
template <int width>
RVEQ_ALWAYS_INLINE void computeHere (Doubles<width>& value) noexcept
{
#if defined(__clang__)
    __asm__("" : "+v"(value.v));
#else
    (void) value;
#endif
}

/** Four running peaks of |sample|, for the samples entering and leaving the chain. */
struct Peaks
{
    __m128 v = _mm_setzero_ps();

    /** The larger of each peak and |sample|; a NaN sample leaves its peak alone, as std::max does. */
    RVEQ_ALWAYS_INLINE void take (__m128 samples) noexcept
    {
        const auto magnitudes = _mm_and_ps (samples, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
        v = _mm_max_ps (magnitudes, v); // the second operand where either is NaN
    }

    RVEQ_ALWAYS_INLINE float largest (float peak) const noexcept
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, v);
        for (const auto lane : lanes)
            peak = peak < lane ? lane : peak;
        return peak;
    }
};

/** out[0..3] = in[0..3] times factor, in double; the peaks take |in|. */
RVEQ_ALWAYS_INLINE void widenFour (const float* in, double* out, double factor, Peaks& peaks) noexcept
{
    const auto samples = _mm_loadu_ps (in);
    peaks.take (samples);
#if defined(__AVX__)
    _mm256_storeu_pd (out, _mm256_mul_pd (_mm256_cvtps_pd (samples), _mm256_set1_pd (factor)));
#else
    const auto wideFactor = _mm_set1_pd (factor);
    _mm_storeu_pd (out, _mm_mul_pd (_mm_cvtps_pd (samples), wideFactor));
    _mm_storeu_pd (out + 2, _mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (samples, samples)), wideFactor));
#endif
}

/** out[0..3] = in[0..3] times factor, rounded to float; the peaks take |out|. */
RVEQ_ALWAYS_INLINE void narrowFour (const double* in, float* out, double factor, Peaks& peaks) noexcept
{
#if defined(__AVX__)
    const auto samples = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_loadu_pd (in), _mm256_set1_pd (factor)));
#else
    const auto wideFactor = _mm_set1_pd (factor);
    const auto low = _mm_cvtpd_ps (_mm_mul_pd (_mm_loadu_pd (in), wideFactor));
    const auto high = _mm_cvtpd_ps (_mm_mul_pd (_mm_loadu_pd (in + 2), wideFactor));
    const auto samples = _mm_movelh_ps (low, high);
#endif
    peaks.take (samples);
    _mm_storeu_ps (out, samples);
}
} // namespace
} // namespace portability
#endif
