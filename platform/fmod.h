// Our stand-in for the FMOD 3 library: exactly the FSOUND_/FMUSIC_ entry
// points the msx back end calls, over the shared mixer. Values are ours.
#pragma once

struct FMUSIC_MODULE;

#define FSOUND_OUTPUT_SDL 2          // the only output: SDL audio
#define FSOUND_MIXER_FAST 1          // no interpolation
#define FSOUND_MIXER_QUALITY 4       // 8-tap interpolation with volume ramping

enum FMOD_ERRORS {
    FMOD_ERR_NONE, FMOD_ERR_BUSY, FMOD_ERR_UNINITIALIZED, FMOD_ERR_INIT, FMOD_ERR_ALLOCATED,
    FMOD_ERR_PLAY, FMOD_ERR_OUTPUT_FORMAT, FMOD_ERR_COOPERATIVELEVEL, FMOD_ERR_CREATEBUFFER,
    FMOD_ERR_FILE_NOTFOUND, FMOD_ERR_FILE_FORMAT, FMOD_ERR_FILE_BAD, FMOD_ERR_MEMORY,
    FMOD_ERR_VERSION, FMOD_ERR_INVALID_PARAM, FMOD_ERR_NO_EAX, FMOD_ERR_NO_EAX2,
    FMOD_ERR_CHANNEL_ALLOC, FMOD_ERR_RECORD, FMOD_ERR_MEDIAPLAYER
};

float FSOUND_GetVersion();                    // 3.33
// Before FSOUND_Init only (FMOD_ERR_BUSY after it); 1 ok, 0 failed.
signed char FSOUND_SetOutput(int outputType);
signed char FSOUND_SetDriver(int driver);
signed char FSOUND_SetMixer(int mixer);
// 0 with FMOD_ERR_INIT when there is no audio device.
signed char FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int flags);
void FSOUND_Close();
int FSOUND_GetError();                        // the last failure, FMOD_ERRORS
int FSOUND_GetDriver();
const char* FSOUND_GetDriverName(int driver);

// Null on failure (FMOD_ERR_FILE_NOTFOUND, FMOD_ERR_FILE_FORMAT ...).
FMUSIC_MODULE* FMUSIC_LoadSong(const char* name);
// With FSOUND_LOADMEMORY, nameOrData holds the module's length bytes from
// offset; the song keeps its own copy. The sample list is not supported
// (pass null and 0).
enum { FSOUND_LOADMEMORY = 0x8000 };
FMUSIC_MODULE* FMUSIC_LoadSongEx(const char* nameOrData, int offset, int length, unsigned int mode,
                                 const int* sampleList, int sampleListCount);
signed char FMUSIC_FreeSong(FMUSIC_MODULE* song);
signed char FMUSIC_PlaySong(FMUSIC_MODULE* song);           // from the beginning
signed char FMUSIC_StopSong(FMUSIC_MODULE* song);
signed char FMUSIC_SetPanSeperation(FMUSIC_MODULE* song, float separation);  // 0 … 1
signed char FMUSIC_SetMasterVolume(FMUSIC_MODULE* song, int volume);         // 0 … 256
signed char FMUSIC_IsFinished(FMUSIC_MODULE* song);         // 1 once it has ended

// Tests watch the calls: each entry point reports itself, e.g.
// "FSOUND_Init(44100,32,0)". Null stops reporting.
typedef void (*FmodTrace)(const char* call);
void fmod_set_trace(FmodTrace trace);
