#pragma once

#include "ActivationScan.h"
#include "TailScan.h"

#include <vector>

namespace atlasgen {

// The atlas tables in the engine's layout (row = activation, or depth below
// the range for tailRise; column = nu; row-major), NaN where there is no
// value.
struct AtlasTables
{
    std::vector<float> alphaLo;
    std::vector<float> alphaHi;
    std::vector<float> beta;
    std::vector<float> tailRise;
};

struct AtlasRecipe
{
    TensionGrid tensions{};
    ProbeSettings probe{};
    // Activations are scanned on a grid this many times finer than the rows,
    // for the range tables.
    int stepsPerRow = 3;
    // Columns below this one have no value: they lie under the band the
    // perform chain uses, although the lips still sound there.
    int firstColumn = 164;
    // The range tables keep this far inside a boundary of the activations
    // that sound a column, so the tension rows around every activation in
    // the range have values (not at the top of the grid, which only caps it).
    double rangeMargin = 0.03;
    // Probes that narrow each tension entry inside its scan interval.
    int refineProbes = 2;
    // How the tail rises are measured.
    TailRecipe tail{};
};

// Scans every activation (on threads, each scan independent of the others, so
// the result does not depend on their number) and derives the tables.
AtlasTables buildAtlas(const AtlasRecipe& recipe, int threads);

// Derives the tables from finished scans, one per fine activation step,
// probing further to narrow each tension entry.
AtlasTables tablesFromScans(const std::vector<ActivationScan>& scans, const AtlasRecipe& recipe, int threads);

// Fills column's tail rises from its range and tensions: lips rung down
// from the middle of the range (at most the activation of a full envelope)
// hold nu with these tensions, each row's taken relative to the tension at
// the range's lowest activation. Left NaN without a range.
void fillTailRise(AtlasTables& tables, const AtlasRecipe& recipe, int column);

// The activation of fine step k (row steps coincide with the engine's rows).
double fineAlpha(int k, int stepsPerRow);

} // namespace atlasgen
