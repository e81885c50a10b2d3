#pragma once

#include "control/PlayContext.h"

namespace fenwip::model::anatomy { class Bird; }

namespace fenwip::control {

// The playing context followed by the rendering switches of the syllable
// engine. bird is not owned; null renders without anatomy.
struct WhistleSettings : PlayContext
{
    bool harmonics = true; // fixed second and third harmonics when no anatomy applies
    bool room = true;      // the room's wet level aims at 0.09 instead of 0
    const model::anatomy::Bird* bird = nullptr;
};

} // namespace fenwip::control
