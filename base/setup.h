// The engine settings record: start-up fills it from setup.cfg and the
// launcher, every layer reads it.
#pragma once

struct EngineSetup {
    int useSimd;
    int useMmx;
    int fullScreen;
    int mouseSleepDelay;
    int scrollFadeTime;
    int doubleBuffered;
    int softCursor;
    int msxQuality;
    int useMsx;
    int startingTune;
    int surfacesInVram;
    int directXBlit;
    int bitsPerPixel;
    int player;          // 0 FMOD, 1 BASS; not stored in setup.cfg
};

extern EngineSetup engineSetup;

void setup_defaults(EngineSetup* setup);
