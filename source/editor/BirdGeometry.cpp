/*
 * Builds the bird's shapes in bird units from three anatomy values and the pose. birdGeom fills
 * one Geom in a fixed order. The beak comes first because the pouch's throat line starts at its
 * gapeCorner. The pouch comes next because the silhouette needs its centre and radius. The trunk
 * sets bodyCentre and cutCentre, which the silhouette and the cut then read. The hull, circle and
 * vector helpers are free functions, and unit is also used by the air-way drawing.
 */
#include "BirdGeometry.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kHeadRadius = 78.0;
constexpr double kBeakUnitsPerMm = 9.0;
constexpr double kPipeUnitsPerMm = 7.0;

// Rotation of p about c by the screen angle (clockwise on screen, y down).
V rotate(V p, V c, double degrees)
{
    // Rotation matrix in screen coordinates: turning (1, 0) about the origin by 90 degrees gives
    // cs 0 and sn 1, so the result is (0, 1), straight down.
    const double a = degrees * kPi / 180.0;
    const double cs = std::cos(a), sn = std::sin(a);
    const V d = p - c;
    return { c.x + d.x * cs - d.y * sn, c.y + d.x * sn + d.y * cs };
}

double cross(V a, V b, V p)
{
    // Twice the signed area of triangle a, b, p; it is zero when the three points are collinear,
    // which is how hull drops such points.
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

void addBeak(Geom& geom, double beakMm, double gape)
{
    const double length = kBeakUnitsPerMm * beakMm;
    const V upperHinge = B0 - 24.0 * AY;
    const V corner = B0 + 6.0 * AY - 8.0 * AX;
    const V lowerHinge = corner + V { -12.0, 3.0 };
    // Gape 0 still opens the beak 1.5 degrees, and gape 1 opens it 26.5 degrees. The lower bill
    // turns by the full angle about its hinge, and the upper bill turns by a fifth of it the
    // opposite way, so at gape 1 the upper bill lifts 5.3 degrees.
    const double gamma = 25.0 * gape + 1.5;
    auto up = [&](V p) { return rotate(p, upperHinge, -0.2 * gamma); };
    auto lo = [&](V p) { return rotate(p, lowerHinge, gamma); };

    geom.upperTip = up(B0 + length * AX + 3.0 * AY);
    const V upperControl = up(B0 + 0.5 * length * AX + 5.5 * AY);
    moveTo(geom.upperBill, upperHinge);
    quadTo(geom.upperBill, up(upperHinge + 0.55 * length * AX - 5.0 * AY), geom.upperTip);
    // Closing back to the corner through upperControl traces the same curve as the mouth's top
    // edge, so the mouth meets the bill's underside exactly.
    quadTo(geom.upperBill, upperControl, corner);
    geom.upperBill.closeSubPath();

    geom.lowerTip = lo(B0 + 0.9 * length * AX + 7.5 * AY);
    const V lowerControl = lo(B0 + 0.45 * length * AX + 7.0 * AY);
    moveTo(geom.lowerBill, corner);
    quadTo(geom.lowerBill, lowerControl, geom.lowerTip);
    quadTo(geom.lowerBill, lo(B0 + 0.42 * length * AX + 25.0 * AY), lo(B0 - 6.0 * AX + 23.0 * AY));
    geom.lowerBill.closeSubPath();

    // The mouth is the gap between the two bills' inner curves, closed across by the straight
    // segment from the upper tip to the lower tip.
    moveTo(geom.mouth, corner);
    quadTo(geom.mouth, upperControl, geom.upperTip);
    geom.mouth.lineTo(static_cast<float>(geom.lowerTip.x), static_cast<float>(geom.lowerTip.y));
    quadTo(geom.mouth, lowerControl, corner);
    geom.mouth.closeSubPath();

    geom.nostril = up(B0 + 9.0 * AX - 13.0 * AY); // fixed size, not scaled with the beak
    geom.upperMid = up(upperHinge + 0.5 * length * AX);
    geom.lowerMid = lo(B0 + 0.5 * length * AX + 17.0 * AY);
    geom.tipMid = 0.5 * (geom.upperTip + geom.lowerTip);
    geom.gapeCorner = corner;
}

// Every pouch circle touches the same point 9 units from the top of the windpipe.
V pouchCentreFor(double radius)
{
    return G0 + (radius + 9.0) * WP;
}

void addPouch(Geom& geom, double pouch, double volume)
{
    geom.pouchRadius = pouchRadiusFor(volume);
    // The limits scale the model's cavity volumes by pouch, so at pouch 1 they are the limits
    // themselves; the grip sits on the largest circle's rim.
    geom.pouchMaxRadius = pouchRadiusFor(pouch * kPouchMaxVolume);
    geom.pouchMinRadius = pouchRadiusFor(pouch * kPouchMinVolume);
    geom.pouchCentre = pouchCentreFor(geom.pouchRadius);
    geom.pouchMaxCentre = pouchCentreFor(geom.pouchMaxRadius);
    geom.pouchMinCentre = pouchCentreFor(geom.pouchMinRadius);
    geom.glottis = G0 + 8.0 * WP;
    geom.pouchGrip = geom.pouchMaxCentre + geom.pouchMaxRadius * D_SP;

    const V towardMouth = unit(geom.gapeCorner - geom.pouchCentre);
    // The throat line stops 2 units inside the rim of the current pouch, or at its centre when the
    // radius is under 2.
    geom.throatEnd = geom.pouchCentre + std::max(geom.pouchRadius - 2.0, 0.0) * towardMouth;
    moveTo(geom.throatLine, geom.gapeCorner);
    quadTo(geom.throatLine, 0.5 * (geom.gapeCorner + geom.throatEnd) + V { 4.0, -3.0 }, geom.throatEnd);
}

void addTrunk(Geom& geom, double tracheaMm, double bodyScale)
{
    geom.windpipeLength = kPipeUnitsPerMm * tracheaMm;
    geom.tracheaBase = G0 + geom.windpipeLength * U;
    geom.bodyCentre = geom.tracheaBase + V { -75.0, 10.0 };
    // 54 units from the base at 148 and at 100 degrees.
    geom.leftBronchus = geom.tracheaBase + V { -45.794597192447, 28.615640268593072 };
    geom.rightBronchus = geom.tracheaBase + V { -9.377001594014237, 53.17961866265923 };
    // At bodyScale 1 the breast has radius 185, and the cut crosses the trunk 150 units past the
    // trachea base along U.
    geom.bodyRadius = 185.0 * bodyScale;
    geom.cutCentre = geom.tracheaBase + 150.0 * U;
}

void addSilhouette(Geom& geom, double pouchSwell)
{
    std::vector<V> points;
    // The three circles contribute 56 + 84 + 30 = 170 points.
    points.reserve(170);
    circlePts(points, { 0.0, 0.0 }, kHeadRadius, 56);
    circlePts(points, geom.bodyCentre, geom.bodyRadius, 84);
    // The pouch's part of the silhouette is 8 units outside the pouch circle, plus the pose's
    // swell, which can be negative.
    circlePts(points, geom.pouchCentre, geom.pouchRadius + 8.0 + pouchSwell, 30);
    geom.outline = hull(std::move(points));
}

void addCut(Geom& geom)
{
    geom.cutLine.reserve(81);
    // k steps by 11 from -440 to 440, which gives 81 points. The sine adds a wave of amplitude 8
    // units across the line.
    for (int k = -440; k <= 440; k += 11)
    {
        const double along = k;
        geom.cutLine.push_back(geom.cutCentre + along * UN + 8.0 * std::sin(along / 17.0) * U);
    }
    geom.keepRegion = geom.cutLine;
    // The two far corners lie 4000 units back along -U from the cut's ends; together with the cut
    // line they close the region on the head's side.
    geom.keepRegion.push_back(geom.cutCentre + 440.0 * UN - 4000.0 * U);
    geom.keepRegion.push_back(geom.cutCentre - 440.0 * UN - 4000.0 * U);
}
} // namespace

V unit(V v)
{
    const double length = std::hypot(v.x, v.y);
    // A zero vector is divided by 1, so it stays zero instead of becoming NaN.
    const double divisor = length > 0.0 ? length : 1.0;
    return { v.x / divisor, v.y / divisor };
}

double pouchRadiusFor(double volume)
{
    // Inverts V = 4/3 pi r^3 for r in metres, then multiplies by 1000 mm per metre and 7 units per
    // mm. For example, the max cavity volume of 6.45e-7 m^3 gives r of about 5.36e-3 m, which is
    // about 37.5 units.
    return 1000.0 * kPipeUnitsPerMm * std::cbrt(3.0 * volume / (4.0 * kPi));
}

void circlePts(std::vector<V>& out, V centre, double radius, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const double a = 2.0 * kPi * i / count;
        out.push_back({ centre.x + radius * std::cos(a), centre.y + radius * std::sin(a) });
    }
}

std::vector<V> hull(std::vector<V> points)
{
    // Points are sorted by x, then by y; with fewer than two points the sorted input is returned
    // as it is.
    std::sort(points.begin(), points.end(), [](V a, V b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 2)
        return points;
    std::vector<V> chain;
    chain.reserve(points.size() + 1);
    // Pops never take the chain below floor + 1 points: the upper pass keeps
    // the whole lower chain.
    auto push = [&chain](V p, size_t floor) {
        // Points are popped while the last turn is not strictly positive, which removes both
        // inward and collinear points.
        while (chain.size() >= floor + 2 && cross(chain[chain.size() - 2], chain.back(), p) <= 0.0)
            chain.pop_back();
        chain.push_back(p);
    };
    for (const V& p : points)
        push(p, 0);
    const size_t lower = chain.size();
    // The upper pass walks back from the second-to-last point down to the first. Its floor of
    // lower - 1 keeps the lower chain intact, and it ends by pushing the first point again.
    for (size_t i = points.size() - 1; i-- > 0;)
        push(points[i], lower - 1);
    if (!chain.empty())
        chain.pop_back(); // it repeats the first point
    return chain;
}

Geom birdGeom(const fenwip::model::anatomy::Params& anatomy, const Pose& pose)
{
    Geom geom;
    addBeak(geom, anatomy.beak_mm, pose.gape);
    addPouch(geom, anatomy.pouch, pose.volume);
    addTrunk(geom, anatomy.trachea_mm, pose.bodyScale);
    addSilhouette(geom, pose.pouchSwell);
    addCut(geom);
    return geom;
}

} // namespace orvane::ui
