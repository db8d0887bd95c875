// How far the mean of a cell taken from a JPEG 2000 decode at a lower resolution level can lie
// from the mean of the full-size decode over the same cell, derived from the wavelet filters
// themselves. Plain arithmetic on weights: no codec is called here.
//
// A sample of resolution level r is the analysis low-pass of the full-size samples, applied r
// times with the symmetric extension at each tile's border. A cell mean taken from such
// samples with weights β is therefore a weighted sum Σ w[n]·x[n] of the full-size samples x,
// w = Σ_k β_k·row_k; the full-size cell mean is Σ c[n]·x[n] with the cell's area weights c.
// Both weightings add up to 1, so their difference δ = w − c adds up to 0, and over all
// pictures with samples in [0, 255] the largest difference of the two means is
// 255 · Σ max(δ, 0), reached by the picture that is 255 where δ > 0 and 0 elsewhere. Cells
// are separable (a column's weights times a row's), so δ = wx⊗wy − cx⊗cy.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::jpeg2000 {

enum class WaveletFilter { Reversible5x3, Irreversible9x7 };

// Weights on consecutive samples of one axis: w[i] belongs to the sample with absolute index
// first + i (the index on the component's own grid at that level, as the codestream counts).
struct SampleWeights {
    int64_t first = 0;
    std::vector<double> w;
};

// The weights on full-size samples that a weighted sum of samples of resolution level
// `levels` amounts to. `tile_edges` are the full-size sample indices where the tiles along
// this axis start, then where the last one ends. Nothing when a weight falls outside the
// tiles (the geometry is not that of the codestream).
std::optional<SampleWeights> full_size_weights(const SampleWeights& reduced, WaveletFilter filter,
                                               int levels, std::span<const int64_t> tile_edges);

// The largest |Σ δ·x| over pictures x with samples in [0, 255], for δ = wx⊗wy − cx⊗cy and
// weightings that each add up to 1.
double separable_difference_bound(const SampleWeights& wx, const SampleWeights& wy,
                                  const SampleWeights& cx, const SampleWeights& cy);

// How far one sample of level `levels` can lie from the linear low-pass of the samples it
// comes from, through the rounding of the integer transform at every level and in both
// directions (the reversible filter), or through the decoder's rounding of the reduced and the
// full-size samples (the irreversible one).
double rounding_bound(WaveletFilter filter, int levels);

// What the reversible colour transform adds to rounding_bound at level `levels`: its floors
// at full size (carried through the low-pass) and again in the reduced decode's inverse, and
// the rounding of the three components it combines. The irreversible one is linear: nothing.
double colour_transform_rounding(WaveletFilter filter, int levels);

// How far beyond [0, 255] one sample of level `levels` can lie for samples within it (its
// negative taps against bright neighbours): what the decoder's clamping of such a sample can
// take away, rounding included.
double overshoot_bound(WaveletFilter filter, int levels);

}  // namespace platform::jpeg2000
