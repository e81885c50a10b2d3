#pragma once

namespace fenwip::control {

// Inverts the labial oscillator: from a wanted dimensionless frequency
// nu = 2 pi f / (gamma / bodyScale) and a register position to the activation
// alpha and tension beta that sound it, read from the generated atlas
// (fenwip::generated). Stateless; every call is a few table reads with no
// allocation, safe on the audio thread. Non-finite inputs never index a table.
class InverseMap
{
public:
    struct Result
    {
        double alpha = 0.2;
        double beta = 0.3;
        double nuUsed = 0.0; // after folding or clamping
        bool ok = false;
        bool folded = false;  // nu was moved by octaves
        bool clamped = false; // nu was clamped, or the range lookup failed
        // The activation range at nuUsed (sampleLoHi's), when there is one.
        bool hasRange = false;
        double lo = 0.0;
        double hi = 0.0;
    };

    // The map's usable band (columns 164 to 255, in single precision).
    static constexpr double kBandLowNu = 0.30420228838920593;
    static constexpr double kBandHighNu = 1.100000023841858;

    // Axes of the atlas, in single-precision constants.
    static constexpr double kFirstColumnNu = 0.029999999329447746;
    static constexpr double kColumnLogSpan = 3.6018681211504644; // ln(1.1 / 0.03)
    static constexpr double kFirstRowAlpha = -0.10000000149011612;
    static constexpr double kRowStep = 0.004999999888241291;

    // position picks the register (0 = the lowest activation that sounds nu,
    // 1 = the highest); alphaBlend 0..1 pulls alpha toward alphaTarget. With
    // fold, a nu outside the band is moved by octaves into it; otherwise it is
    // clamped (ok false). A non-finite nu is clamped to the band's nearer end
    // (NaN: its lower end); a non-finite position counts as 0, a non-finite
    // blend or target as no pull.
    Result solve(double nu, double position, double alphaTarget, double alphaBlend, bool fold) const noexcept;

    // nu moved by the octaves that fold anchorNu into the band, then clamped
    // into the band, when it lands within half an octave of the band;
    // otherwise nu unchanged, for solve to fold on its own. Keeps the small
    // excursions of a pitch around an anchor (vibrato, a scoop) in the
    // anchor's octave where they cross an edge of the band, instead of an
    // octave away. Non-finite or non-positive inputs give nu unchanged.
    static double foldLike(double nu, double anchorNu) noexcept;

    // The activation range that sounds nu, interpolated between columns;
    // false when there is none (lo and hi are then not to be read).
    static bool sampleLoHi(double nu, double& lo, double& hi) noexcept;

    // The tension that sounds nu at activation alpha, interpolated over rows
    // and columns, with a search of up to four rows outward when both
    // neighbouring rows have none; NaN when none is found.
    static double lookupBeta(double alpha, double nu) noexcept;

    // How much more tension than at the lowest activation that sounds nu
    // holds nu on ringing lips whose activation has fallen depth below it as
    // the breath dies away (the generated tail rises, interpolated over depth
    // and columns; depths beyond the table take its last row, a negative
    // depth its first); NaN where nu has no range.
    static double lookupTailRise(double depth, double nu) noexcept;

    // Whether a row on either side of alpha has a tension at nu, so that
    // lookupBeta needs no outward search there.
    static bool hasNeighbourTension(double alpha, double nu) noexcept;

    // nu of column c (0..255): 0.03 exp(K c / 255).
    static double columnNu(int column) noexcept;
    // clamp(ln(nu / 0.03) / K x 255, 0, 255); 0 for nu <= 0, NaN for NaN.
    static double fractionalColumn(double nu) noexcept;
    // alpha of row r (0..140): -0.1 + 0.005 r.
    static double rowAlpha(int row) noexcept;
    // clamp((alpha + 0.1) / 0.005, 0, 140); NaN for NaN.
    static double fractionalRow(double alpha) noexcept;

private:
    struct Cell;
    static bool locate(double alpha, double nu, Cell& cell) noexcept;
};

} // namespace fenwip::control
