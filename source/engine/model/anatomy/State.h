#pragma once

// The acoustic state of one anatomy at one frequency: the lumped throat
// pouch (a Helmholtz cavity with a beak neck) fed through the windpipe.

namespace fenwip::model::anatomy {

struct State
{
    double effectiveGape = 0.0; // beak opening used at this frequency, 0.03..1
    double beakInertance = 0.0; // acoustic mass of the beak neck, without air density
    double cavityVolume = 0.0;  // throat-pouch volume in m^3
    double compliance = 0.0;    // cavityVolume / (rho c^2)
    double resistanceA = 0.0;   // cavity-branch resistance
    double resistanceB = 0.0;   // beak-branch resistance
    double resonanceHz = 0.0;   // Helmholtz resonance of pouch and necks
    double tracheaDelay = 0.0;  // windpipe round trip in seconds
};

} // namespace fenwip::model::anatomy
