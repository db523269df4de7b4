#include "MatchedDesign.h"

#include <algorithm>
#include <cmath>

/* How each section is designed, and why.

   A biquad's squared magnitude is a ratio of two quadratics in u = tan²(ω/2) / tan²(ω0/2):
   that is why the bilinear transform of some analog section gives every biquad. The classic
   makers keep the prototype's quadratics in (Ω/Ω0)² unchanged, which squeezes the prototype's
   whole frequency axis into the band below Nyquist. Here the quadratics are chosen so that
   the digital curve meets the prototype's curve, taken at the true frequency, in a few places,
   and the section is the bilinear transform of their minimum-phase spectral factors.
   Orfanidis designs his parametric equaliser this way ("Digital Parametric Equalizer Design
   with Prescribed Nyquist-Frequency Gain", JAES 45(6), 1997), prescribing the gains at DC, at
   the centre and at Nyquist and the bandwidth.

   - Bands: the gain at DC, the gain at the centre with zero slope there, and the prototype's
     gain near its lower half-gain frequency (half the boost in dB) and three quarters of the
     way from the centre to Nyquist. Prescribing Orfanidis' Nyquist gain in place of that last
     point leaves about 1 dB on the upper skirt: the prototype reaches Nyquist with a slope no
     biquad has there. Boosts and cuts of the same size are exact reciprocals.
   - Shelves: the gain at DC, the gain and the slope at the corner, and the prototype's gain at
     half and at a quarter of the corner frequency. With a point above the corner, or at
     Nyquist, the quadratics turn negative (no filter has them) for corners near Nyquist. The
     low shelf is the high shelf's reciprocal times the shelf gain, as the prototypes are.
   - High cut: Vicanek's matched design ("Matched Second Order Digital Filters", 2016): the
     prototype's poles mapped exactly (z = e^(sT)), the numerator's squared magnitude set by
     the gain at DC and at one more frequency (ω0/√2 here, whose trigonometry the poles already
     need, where Vicanek takes ω0). Its third degree of freedom is a least-squares fit of the
     relative error at 0.6π and 0.9π: Vicanek's b2 = 0, or a match at Nyquist, leave up to 1.7
     and 2.2 dB over the control's range.
   - Low cut: Vicanek's matched high-pass (poles mapped exactly, a double zero at DC), its gain
     matched at Nyquist. The control stops at 500 Hz, where this design is the prototype to
     0.0001 dB and the classic one to 0.01 dB (0.03 dB at 22.05 kHz).

   No iteration, no table, no allocation, no library call: the tangents (and the cuts' hyperbolic
   tangent, for their poles' radius) come from a rational approximation exact to double precision,
   and most ratios stay as numerator and denominator until one division at the end. */

namespace MatchedDesign
{
namespace
{
using Coefficients = FilterDesign::Coefficients;

constexpr double pi = 3.14159265358979323846;
constexpr double sqrt2 = 1.41421356237309504880;

// The cost is the chain of operations each result waits for, and divisions and square roots are its
// longest links: the designs carry most ratios as a numerator and a denominator and divide once, at
// the end.

/** A value as num / den. */
struct Ratio
{
    double num, den;
};

/** tan x (or tanh x) for 0 <= x <= π/4 to full double precision: the seventh convergent of
    Lambert's continued fraction, scaled so that the denominator starts at 1. For tanh the same
    fraction has z = -x². */
template <bool hyperbolic>
Ratio lambertTangent (double x) noexcept
{
    // In pairs of powers, for a shorter chain of dependent operations than Horner's.
    const auto z = hyperbolic ? -x * x : x * x;
    const auto z2 = z * z;
    const auto num = (1.0 - (2.0 / 15.0) * z) + z2 * ((2.0 / 585.0) - (4.0 / 225225.0) * z);
    const auto den = (1.0 - (7.0 / 15.0) * z) + z2 * (((1.0 / 39.0) - (2.0 / 6435.0) * z) + (1.0 / 2027025.0) * z2);
    return { x * num, den };
}

Ratio tangent (double x) noexcept
{
    return lambertTangent<false> (x);
}

/** tan x for 0 <= x < π/2, from the tangent of half of it (no branch to mispredict). */
Ratio tangentBelowHalfPi (double x) noexcept
{
    const auto half = tangent (0.5 * x);
    return { 2.0 * half.num * half.den, half.den * half.den - half.num * half.num };
}

/** f0 + f1 s + f2 s², a polynomial of a prototype-like section. */
struct Quadratic
{
    double f0, f1, f2;
};

/** The minimum-phase factor of s0² + c1 u + c2 u², u = v², as |f0 + f1 s + f2 s²|² at s = jv,
    f0 = |s0|. The designs below keep their quadratics in the form (1 + d1 u + d2 u²) s0², with the
    s0 they would otherwise divide by, the same for numerator and denominator. The points keep the
    quadratics positive over the controls' ranges; one that dips below zero anyway gets the
    nearest factor, with zeros on the axis. */
Quadratic spectralFactor (double s0, double c1, double c2) noexcept
{
    const auto f0 = std::abs (s0);
    const auto f2 = std::sqrt (std::max (c2, 0.0));
    return { f0, std::sqrt (std::max (c1 + 2.0 * f0 * f2, 0.0)), f2 };
}

/** The bilinear transform, s = (1 - z⁻¹) / ((1 + z⁻¹) t0) with t0 = tan (ω0 / 2) given as a ratio,
    normalised by a0. Multiplied through by the ratio's numerator squared, so that nothing grows
    for low frequencies at high rates. */
Coefficients bilinear (Quadratic n, Quadratic d, Ratio t0) noexcept
{
    const auto nn = t0.num * t0.num;
    const auto nd = t0.num * t0.den;
    const auto dd = t0.den * t0.den;
    const auto scale = 1.0 / (d.f0 * nn + d.f1 * nd + d.f2 * dd);
    return { (n.f0 * nn + n.f1 * nd + n.f2 * dd) * scale, 2.0 * (n.f0 * nn - n.f2 * dd) * scale,
             (n.f0 * nn - n.f1 * nd + n.f2 * dd) * scale, 2.0 * (d.f0 * nn - d.f2 * dd) * scale,
             (d.f0 * nn - d.f1 * nd + d.f2 * dd) * scale };
}

/** Band: prototype (s² + s A/Q + 1) / (s² + s / (A Q) + 1), centre gain A² = g. */
Coefficients band (double w0, double q, double g) noexcept
{
    // The prototype's squared gain is P / R in X = (Ω / Ω0)²: P = (1 - X)² + X A² / Q²,
    // R = (1 - X)² + b X with b = 1 / (A² Q²), and P - A⁴ R = (1 - A⁴)(1 - X)².
    const auto q2 = q * q;
    const auto b = 1.0 / (g * q2);
    const auto g2 = g * g; // the centre's squared gain

    // A point on the lower skirt, over the centre: 1 / (1 + h + h²/2), h = 1 / (2Q), the lower
    // half-gain frequency √(1 + h²) - h (where (1 - x²)² = x² / Q²) to second order in h, without
    // its square root: 0.5 % below it at Q = 1, 21 % at Q = 0.2, which changes no worst case.
    const auto xe = 8.0 * q2 / ((8.0 * q2 + 1.0) + 4.0 * q);

    // tan (ω0 / 8) = p / r, and from it t0 = tan (ω0 / 2) = 4 p r (r² - p²) / ((r² - p²)² - 4 p² r²).
    const auto eighth = tangent (0.125 * w0);
    const auto p = eighth.num;
    const auto r = eighth.den;
    const auto pr = p * r;
    const auto o = r * r - p * p;
    const Ratio t0 { (4.0 * pr) * o, o * o - 4.0 * (pr * pr) };
    const auto t0n2 = t0.num * t0.num;
    const auto t0d2 = t0.den * t0.den;

    // The two points as u = (tan (ω/2) / t0)² = N / D: that one, and three quarters of
    // the way from the centre to Nyquist, whose half angle is 3π/8 + ω0/8.
    const auto te = tangentBelowHalfPi (0.5 * xe * w0);
    const auto ne = (te.num * te.num) * t0d2;
    const auto de = (te.den * te.den) * t0n2;
    constexpr auto tan3PiOver8 = 1.0 + sqrt2;
    const auto tmNum = tan3PiOver8 * r + p;
    const auto tmDen = r - tan3PiOver8 * p;
    const auto nm = (tmNum * tmNum) * t0d2;
    const auto dm = (tmDen * tmDen) * t0n2;

    // With N (u) and D (u) = 1 + d1 u + d2 u² the digital squared magnitude's quadratics, the gains
    // at DC and at the centre, and zero slope there, make N - A⁴ D = (1 - A⁴)(1 - u)². At a point
    // where N / D = P / R, then, D = R ((1 - u) / (1 - X))²: no division by the gain's distance from
    // 0 dB. There d1 + d2 u = (D - 1) / u, kept as ye / ze and ym / zm; the upper point's terms, with
    // X = (xm / ω0)², are multiplied through by ω0⁴.
    const auto xx = xe * xe;
    const auto oe = (1.0 - xx) * (1.0 - xx);
    const auto re = oe + b * xx;
    const auto xm = 0.25 * w0 + 0.75 * pi;
    const auto w02 = w0 * w0;
    const auto xm2 = xm * xm;
    const auto om = (w02 - xm2) * (w02 - xm2);
    const auto rm = om + b * xm2 * w02;
    const auto ye = re * ((de - ne) * (de - ne)) - oe * (de * de);
    const auto ze = (de * ne) * oe;
    const auto ym = rm * ((dm - nm) * (dm - nm)) - om * (dm * dm);
    const auto zm = (dm * nm) * om;

    // d2 = (ye - ym) / (ue - um), d1 = ye - d2 ue, both over the same s0, and N times s0 from
    // N - A⁴ D = (1 - A⁴)(1 - u)².
    const auto s0 = (ze * zm) * (ne * dm - nm * de);
    const auto d2 = (ye * zm - ym * ze) * (de * dm);
    const auto d1 = (ym * ze) * (dm * ne) - (ye * zm) * (nm * de);
    const auto n1 = g2 * d1 - (2.0 * (1.0 - g2)) * s0;
    const auto n2 = g2 * d2 + (1.0 - g2) * s0;

    return bilinear (spectralFactor (s0, n1 * s0, n2 * s0), spectralFactor (s0, d1 * s0, d2 * s0), t0);
}

/** High shelf: prototype A (A s² + s √A / Q + 1) / (s² + s √A / Q + A), corner gain A, A² = g. The
    low shelf A (s² + s √A / Q + A) / (A s² + s √A / Q + 1) is A² over it. */
Coefficients shelf (bool high, double w0, double q, double g) noexcept
{
    const auto inverseQSquared = 1.0 / (q * q);
    const auto a = std::sqrt (g);
    const auto m = a * inverseQSquared;

    // tan (ω0 / 8) = p / r, tan (ω0 / 4) = 2 p r / (r² - p²) = p4 / r4, t0 = 2 p4 r4 / (r4² - p4²).
    const auto eighth = tangent (0.125 * w0);
    const auto p = eighth.num;
    const auto r = eighth.den;
    const auto p4 = 2.0 * (p * r);
    const auto r4 = r * r - p * p;
    const Ratio t0 { (2.0 * p4) * r4, r4 * r4 - p4 * p4 };
    const auto t0n2 = t0.num * t0.num;
    const auto t0d2 = t0.den * t0.den;

    // The prototype's squared gain is A² P (X) / R (X), X = (Ω / Ω0)², with P = (1 - A X)² + m X,
    // R = (A - X)² + m X, and A² P - A² R = A² (1 - A²)(1 - X²). Its slope at the corner per unit of
    // u = (tan (ω/2) / t0)² is -2 A² (1 - A²) / R (1) times dX/du = sin ω0 / ω0 there;
    // κ = 2 A² sin ω0 / (ω0 R (1)) = kn / kd.
    const auto kn = (4.0 * g) * (t0.num * t0.den);
    const auto kd = (w0 * ((a - 1.0) * (a - 1.0) + m)) * (t0d2 + t0n2);

    // The digital quadratics: N = A² D + (1 - u)(δ + e1 u), δ = 1 - A², for the gains at DC and at
    // the corner, and the slope there gives e1 = δ (κ D (1) - 1). At a point where N / D matches
    // the prototype, with G = A² (1 - X²) / R (X), δ divides out:
    //     G D (u) = (1 - u)(1 - u + κ u D (1)),
    // linear in d1 and d2. The points: half (X = 1/4) and a quarter (X = 1/16) of the corner, where
    // u = ((r4² - p4²) / (2 r4²))² and (p / r)² / t0², each as N / D; every row is multiplied
    // through by its denominators.
    struct Point
    {
        double n, d, gainNum, gainDen;
    };
    const Point points[2] = {
        { t0d2, 4.0 * ((r4 * r4) * (r4 * r4)), g * (15.0 / 16.0), (a - 0.25) * (a - 0.25) + 0.25 * m },
        { (p * p) * t0d2, (r * r) * t0n2, g * (255.0 / 256.0), (a - 0.0625) * (a - 0.0625) + 0.0625 * m },
    };

    double rows[2][3];
    for (int i = 0; i < 2; ++i)
    {
        const auto& pt = points[i];
        const auto gainKd = pt.gainNum * kd;
        const auto dn = pt.d - pt.n;
        const auto slopeTerm = (kn * pt.gainDen) * (pt.n * dn);
        rows[i][0] = gainKd * (pt.n * pt.d) - slopeTerm;
        rows[i][1] = gainKd * (pt.n * pt.n) - slopeTerm;
        rows[i][2] = ((kd * pt.gainDen) * (dn * dn) - gainKd * (pt.d * pt.d)) + slopeTerm;
    }

    // d1 = x1 / Δ, d2 = x2 / Δ, κ = kn / kd; everything times s0 = kd Δ.
    const auto determinant = rows[0][0] * rows[1][1] - rows[0][1] * rows[1][0];
    const auto x1 = rows[0][2] * rows[1][1] - rows[0][1] * rows[1][2];
    const auto x2 = rows[0][0] * rows[1][2] - rows[0][2] * rows[1][0];
    const auto s0 = kd * determinant;
    const auto delta = 1.0 - g;
    const auto e1 = (delta * kn) * (determinant + (x1 + x2)) - delta * s0;
    const auto d1 = kd * x1;
    const auto d2 = kd * x2;
    const auto numerator = spectralFactor (s0, ((g * d1 - delta * s0) + e1) * s0, (g * d2 - e1) * s0);
    const auto denominator = spectralFactor (s0, d1 * s0, d2 * s0);

    if (high)
        return bilinear (numerator, denominator, t0);

    return bilinear ({ g * denominator.f0, g * denominator.f1, g * denominator.f2 }, numerator, t0);
}

/** The cuts' prototype poles, s² + √2 s + 1 (Q = 1/√2), mapped by z = e^(sT): 1 + a1 z⁻¹ + a2 z⁻²,
    with 1 + a1 + a2, 1 - a1 + a2 and 1 - a2 computed without cancellation, and cos² and sin² of
    half their angle ω0 / √2. */
struct MatchedPoles
{
    double a1, a2, sumAtDc, sumAtNyquist, oneMinusA2, cosSquared, sinSquared;

    /** |A (e^jω)|² from cos² (ω/2) and sin² (ω/2). */
    double squaredMagnitude (double c2, double s2) const noexcept
    {
        const auto real = sumAtDc * c2 - sumAtNyquist * s2;
        return real * real + 4.0 * oneMinusA2 * oneMinusA2 * c2 * s2;
    }
};

MatchedPoles cutPoles (double w0) noexcept
{
    // Radius r = e^(-ω0/√2) = ((1 - τ) / (1 + τ))², τ = tanh (ω0 / (4√2)), so r - 1 = -4τ / (1 + τ)²
    // without cancellation; the half angle ω0 / (2√2) has its sine and cosine from t, the tangent of
    // a quarter of the angle. Both from ratios, with one division for the two.
    const auto x = 0.25 * w0 / sqrt2;
    const auto t = lambertTangent<false> (x);
    const auto tau = lambertTangent<true> (x);
    const auto n2 = t.num * t.num;
    const auto d2 = t.den * t.den;
    const auto sum = tau.den + tau.num;
    const auto sum2 = sum * sum;
    const auto inverse = 1.0 / (sum2 * (d2 + n2) * (d2 + n2));
    const auto inverseSum2 = inverse * (d2 + n2) * (d2 + n2);
    const auto inverseTrig = inverse * sum2;

    const auto r = (tau.den - tau.num) * (tau.den - tau.num) * inverseSum2;
    const auto rMinus1 = -4.0 * tau.num * tau.den * inverseSum2;
    const auto s2 = 4.0 * n2 * d2 * inverseTrig;
    const auto c2 = (d2 - n2) * (d2 - n2) * inverseTrig;
    const auto fourRS2 = 4.0 * r * s2;
    return { -2.0 * r * (c2 - s2),
             r * r,
             rMinus1 * rMinus1 + fourRS2,
             (1.0 + r) * (1.0 + r) - fourRS2,
             -rMinus1 * (1.0 + r),
             c2,
             s2 };
}

/** High cut: prototype 1 / (s² + √2 s + 1). */
Coefficients highCut (double w0) noexcept
{
    const auto poles = cutPoles (w0);

    // The numerator's squared magnitude B0 c² + B1 s² + 4 B2 c² s² (c = cos (ω/2), s = sin (ω/2)):
    // B0 for unit gain at DC, and at ω0 / √2, whose half-angle terms the poles give, the
    // prototype's 1 / (1/4 + 1) = 0.8: B1 s0 + 4 B2 c0 s0 = β.
    const auto b0Squared = poles.sumAtDc * poles.sumAtDc;
    const auto c0 = poles.cosSquared;
    const auto s0 = poles.sinSquared;
    const auto beta = 0.8 * poles.squaredMagnitude (c0, s0) - b0Squared * c0;

    // B2 minimising the squared relative error at 0.6π and 0.9π (cos² of half of each below). The
    // prototype's 1 / R there has R = (1 - X)² + 2 X, X = (x / ω0)², here scaled by ω0⁴; each term
    // of the normal equation is multiplied through by s0 ω0⁸ and both points' |A|⁴.
    constexpr double angles[2] = { 0.6 * pi, 0.9 * pi };
    constexpr double cosinesSquared[2] = { 0.34549150281252629, 0.024471741852423234 };
    const auto w02 = w0 * w0;
    const auto w04 = w02 * w02;
    double poleTerms[2], prototypeTerms[2], misses[2], slopes[2];

    for (int i = 0; i < 2; ++i)
    {
        const auto c2 = cosinesSquared[i];
        const auto s2 = 1.0 - c2;
        const auto x2 = angles[i] * angles[i];
        poleTerms[i] = poles.squaredMagnitude (c2, s2);
        prototypeTerms[i] = (w02 - x2) * (w02 - x2) + 2.0 * x2 * w02;
        misses[i] = prototypeTerms[i] * (b0Squared * c2 * s0 + beta * s2) - s0 * poleTerms[i] * w04;
        slopes[i] = 4.0 * s2 * (c2 - c0); // the miss's change per unit of B2
    }

    const auto weight0 = poleTerms[1] * poleTerms[1];
    const auto weight1 = poleTerms[0] * poleTerms[0];
    const auto numerator =
        prototypeTerms[0] * misses[0] * slopes[0] * weight0 + prototypeTerms[1] * misses[1] * slopes[1] * weight1;
    const auto denominator = prototypeTerms[0] * prototypeTerms[0] * slopes[0] * slopes[0] * weight0
                             + prototypeTerms[1] * prototypeTerms[1] * slopes[1] * slopes[1] * weight1;
    const auto scale = 1.0 / (s0 * denominator);
    const auto b2Term = -numerator * scale;
    const auto b1Squared = beta * denominator * scale - 4.0 * b2Term * c0;

    // Back to coefficients: b0 + b1 + b2 = √B0, b0 - b1 + b2 = √B1, b0 - b2 = √(B2 + ((√B0 + √B1)/2)²).
    const auto atDc = poles.sumAtDc;
    const auto atNyquist = std::sqrt (std::max (b1Squared, 0.0));
    const auto w = 0.5 * (atDc + atNyquist);
    const auto difference = std::sqrt (std::max (b2Term + w * w, 0.0));
    return { 0.5 * (w + difference), 0.5 * (atDc - atNyquist), 0.5 * (w - difference), poles.a1, poles.a2 };
}

/** Low cut: prototype s² / (s² + √2 s + 1). */
Coefficients lowCut (double w0) noexcept
{
    const auto poles = cutPoles (w0);

    // b0 (1 - z⁻¹)²: its magnitude at Nyquist, 4 b0, is the prototype's 1 / √(1 + (ω0 / π)⁴) there.
    const auto x = w0 / pi;
    const auto b0 = 0.25 * poles.sumAtNyquist / std::sqrt (1.0 + x * x * x * x);
    return { b0, -2.0 * b0, b0, poles.a1, poles.a2 };
}
} // namespace

Coefficients designSection (int section, double sampleRate, float frequency, float q, float gainFactor) noexcept
{
    // The framework's makers floor the frequency at 2 Hz; the ceiling just below Nyquist only
    // keeps a caller that skipped the limit away from tan (π/2).
    const auto w0 = 2.0 * pi * std::clamp ((double) frequency, 2.0, 0.49 * sampleRate) / sampleRate;

    // Beyond the controls' ranges (Q 0.2 to 12, ±15 dB) only to stay finite.
    const auto safeQ = std::clamp ((double) q, 0.05, 50.0);
    const auto g = std::clamp ((double) gainFactor, 1.0e-5, 1.0e5);

    switch (section)
    {
        case EqSnapshot::lowCut:
            return lowCut (w0);
        case EqSnapshot::highCut:
            return highCut (w0);
        case EqSnapshot::lowShelf:
            return shelf (false, w0, safeQ, g);
        case EqSnapshot::highShelf:
            return shelf (true, w0, safeQ, g);
        default:
            return band (w0, safeQ, g);
    }
}
} // namespace MatchedDesign
