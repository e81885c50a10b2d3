#include "control/MovementTable.h"

#include <cmath>

namespace fenwip::control {

double kGrammarMove[kArchetypeCount] = {};
double kGrammarMoveMean = 0.0;
double kGrammarMoveGeometricMean = 0.0;
std::atomic<bool> kGrammarMoveReady{false};

namespace {

std::atomic<int> fills{0};

// Root mean square of the pitch slope in cents per element length.
double pitchMovement(const GestureCurves& curves) noexcept
{
    constexpr double kSegments = kCurvePoints - 1;
    double sum = 0.0;
    for (int j = 1; j < kCurvePoints; ++j)
    {
        const double slope = kSegments * (curves.pitch[static_cast<std::size_t>(j)] -
                                          curves.pitch[static_cast<std::size_t>(j - 1)]);
        sum += slope * slope;
    }
    return std::sqrt(sum / kSegments);
}

bool fillGrammarMove() noexcept
{
    const FixedParamBag defaults{};
    double sum = 0.0;
    double logSum = 0.0;
    for (std::int32_t i = 0; i < kArchetypeCount; ++i)
    {
        kGrammarMove[i] = pitchMovement(generateArchetype(kArchetypes[i].name, defaults, 1).curves);
        sum += kGrammarMove[i];
        logSum += std::log(kGrammarMove[i]);
    }
    kGrammarMoveMean = sum / kArchetypeCount;
    kGrammarMoveGeometricMean = std::exp(logSum / kArchetypeCount);
    fills.fetch_add(1, std::memory_order_relaxed);
    kGrammarMoveReady.store(true, std::memory_order_release);
    return true;
}

} // namespace

void ensureGrammarMove() noexcept
{
    if (kGrammarMoveReady.load(std::memory_order_acquire))
        return;
    // A function-local static runs its initialiser once; concurrent callers
    // wait for it and then see the finished table.
    static const bool filled = fillGrammarMove();
    (void) filled;
}

int grammarMoveFills() noexcept
{
    return fills.load(std::memory_order_relaxed);
}

} // namespace fenwip::control
