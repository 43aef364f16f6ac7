/*
 * Supplies the engine's starting settings and restores them on request.
 */
#include "base/setup.h"

// Values follow EngineSetup's field order; the last selects BASS.
static const EngineSetup kDefaults = {1, 1, 1, 2000, 2000, 1, 0, 1, 1, 0, 1, 0, 32, 1};

EngineSetup engineSetup = kDefaults;

void setup_defaults(EngineSetup* setup)
{
    *setup = kDefaults;
}
