// Start-up, engine settings, the event loop and screen presentation.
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
void setup_load();
void setup_save();

struct MouseState {
    int x;
    int y;
    int button_bits;     // bit 0 left, bit 1 right
};

// The reader's entry point (the executable's main calls it).
int orvane_main(int argc, char** argv);
