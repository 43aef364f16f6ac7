// The peer of the reader's benchmarks: the least an SDL 1.2 program does to
// show a 640x480 picture in a window. It opens the window (the picture at a
// whole scale, 32 bits), and every frame copies the picture into the
// screen (SDL_BlitSurface at scale 1, a plain pixel replication above) and
// flips, paced by SDL_Delay at --fps N (0: unpaced). At the end it prints
// one line:
//   frames N seconds S fps F first_present_us T peak_rss_kb K
// where T is the wall clock (CLOCK_REALTIME, microseconds) just after the
// first flip. It ends after --seconds T (0: at the window's close).
#include <SDL.h>

#include "frame_pace.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static long long realtime_us()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

static void fill_picture(SDL_Surface* picture)
{
    SDL_LockSurface(picture);
    for (int y = 0; y < picture->h; y++) {
        Uint32* row = (Uint32*)((Uint8*)picture->pixels + y * picture->pitch);
        for (int x = 0; x < picture->w; x++)
            row[x] = (Uint32)((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF));
    }
    SDL_UnlockSurface(picture);
}

static void copy_scaled(SDL_Surface* picture, SDL_Surface* screen, int scale)
{
    if (scale == 1) {
        SDL_BlitSurface(picture, nullptr, screen, nullptr);
        return;
    }
    SDL_LockSurface(screen);
    for (int y = 0; y < picture->h; y++) {
        const Uint32* from = (const Uint32*)((const Uint8*)picture->pixels + y * picture->pitch);
        Uint32* first = (Uint32*)((Uint8*)screen->pixels + y * scale * screen->pitch);
        for (int x = 0; x < picture->w; x++)
            for (int k = 0; k < scale; k++)
                first[x * scale + k] = from[x];
        for (int k = 1; k < scale; k++)
            memcpy((Uint8*)first + k * screen->pitch, first, (size_t)picture->w * scale * 4);
    }
    SDL_UnlockSurface(screen);
}

int main(int argc, char** argv)
{
    int fps = 60, scale = 1;
    double seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--fps"))
            fps = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--scale"))
            scale = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--seconds"))
            seconds = atof(argv[i + 1]);
    }
    if (scale < 1)
        scale = 1;
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return 1;
    SDL_Surface* screen = SDL_SetVideoMode(640 * scale, 480 * scale, 32, 0);
    if (!screen)
        return 1;
    SDL_WM_SetCaption("bare SDL", nullptr);
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    fill_picture(picture);
    long long firstPresent = 0;
    Uint32 start = SDL_GetTicks();
    double due = start;
    int frames = 0;
    bool running = true;
    while (running) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                running = false;
        copy_scaled(picture, screen, scale);
        SDL_Flip(screen);
        if (!firstPresent)
            firstPresent = realtime_us();
        frames++;
        if (!pace_next_frame(start, seconds, fps, &due))
            break;
    }
    double elapsed = (SDL_GetTicks() - start) / 1000.0;
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("frames %d seconds %.3f fps %.1f first_present_us %lld peak_rss_kb %ld\n", frames, elapsed,
           elapsed > 0 ? frames / elapsed : 0.0, firstPresent, usage.ru_maxrss);
    fflush(stdout);
    SDL_FreeSurface(picture);
    SDL_Quit();
    return 0;
}
