// A second peer of the reader's memory row: the least a program holds that
// shows what the demo session shows, with the libraries the session uses and
// nothing of the reader's own. Like bare_sdl it opens a 640x480 window at 32
// bits and copies and flips at --fps N; besides, it
// - plays the demo's first tune with libopenmpt through SDL audio,
// - opens the demo's three TrueType faces with FreeType from their files
//   (read as FreeType needs them, never whole) and keeps their Latin-1 glyphs
//   at one size as 8-bit bitmaps,
// - decodes a panel picture with libjpeg (kept, 640x480 at 32 bits) and a
//   PNG with libpng (dropped again),
// - holds two band-sized pictures (640x404, 32 bits) and cross-fades them
//   into the screen every frame, as a page transition does.
// It reads the unpacked demo issue (--data DIR, the folder holding DATA/)
// and ends after --seconds T, printing
//   frames N seconds S peak_rss_kb K
// or "floor_sdl: cannot read FILE" (status 1) when a file is missing.
#include <SDL.h>

#include "frame_pace.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include <libopenmpt/libopenmpt.h>
#include <png.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kWidth = 640, kHeight = 480, kBandHeight = 404;

[[noreturn]] void cannot_read(const std::string& path)
{
    fprintf(stderr, "floor_sdl: cannot read %s\n", path.c_str());
    exit(1);
}

std::vector<unsigned char> read_file(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        cannot_read(path);
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(file);
    return bytes;
}

openmpt_module* tune = nullptr;

void mix(void*, Uint8* stream, int length)
{
    size_t frames = (size_t)length / 4;
    size_t made = openmpt_module_read_interleaved_stereo(tune, 44100, frames, (int16_t*)stream);
    if (made < frames)
        memset(stream + made * 4, 0, (frames - made) * 4);
}

void play_tune(const std::string& path)
{
    std::vector<unsigned char> file = read_file(path);
    tune = openmpt_module_create_from_memory2(file.data(), file.size(), nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr);
    if (!tune)
        cannot_read(path);
    openmpt_module_set_repeat_count(tune, -1);
    SDL_AudioSpec want = {};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 2048;
    want.callback = mix;
    if (SDL_OpenAudio(&want, nullptr) == 0)
        SDL_PauseAudio(0);
}

// Every Latin-1 glyph of the face at 14 pixels, as 8-bit coverage.
std::vector<std::vector<unsigned char>> glyphs_of(FT_Library library, const std::string& path)
{
    FT_Face face;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
        cannot_read(path);
    FT_Set_Pixel_Sizes(face, 0, 14);
    std::vector<std::vector<unsigned char>> planes;
    for (FT_ULong code = 32; code < 256; code++) {
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
            continue;
        const FT_Bitmap& b = face->glyph->bitmap;
        std::vector<unsigned char> plane((size_t)b.rows * b.width);
        for (unsigned row = 0; row < b.rows; row++)
            memcpy(plane.data() + (size_t)row * b.width, b.buffer + (long)row * b.pitch, b.width);
        planes.push_back(std::move(plane));
    }
    return planes;  // the face stays open, as a reader's does
}

SDL_Surface* new_picture(int height)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, kWidth, height, 32, 0xFF0000, 0xFF00, 0xFF, 0);
}

SDL_Surface* decode_jpeg(const std::string& path)
{
    std::vector<unsigned char> file = read_file(path);
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), (unsigned long)file.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    SDL_Surface* picture = new_picture(kHeight);
    std::vector<unsigned char> row((size_t)info.output_width * 3);
    for (int y = 0; info.output_scanline < info.output_height; y++) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        Uint32* to = (Uint32*)((Uint8*)picture->pixels + y * picture->pitch);
        for (unsigned x = 0; x < info.output_width && x < (unsigned)kWidth && y < kHeight; x++)
            to[x] = (Uint32)row[x * 3] << 16 | (Uint32)row[x * 3 + 1] << 8 | row[x * 3 + 2];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

void decode_png(const std::string& path)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        cannot_read(path);
    image.format = PNG_FORMAT_BGRA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    png_image_free(&image);
}

// The old and the new band mixed at t (0-256) into the screen's band rows.
void cross_fade(const SDL_Surface* from, const SDL_Surface* to, int t, SDL_Surface* screen)
{
    SDL_LockSurface(screen);
    for (int y = 0; y < kBandHeight; y++) {
        const Uint32* a = (const Uint32*)((const Uint8*)from->pixels + y * from->pitch);
        const Uint32* b = (const Uint32*)((const Uint8*)to->pixels + y * to->pitch);
        Uint32* out = (Uint32*)((Uint8*)screen->pixels + (y + 48) * screen->pitch);
        for (int x = 0; x < kWidth; x++) {
            Uint32 rb = ((a[x] & 0xFF00FF) * (Uint32)(256 - t) + (b[x] & 0xFF00FF) * (Uint32)t) >> 8;
            Uint32 g = ((a[x] & 0xFF00) * (Uint32)(256 - t) + (b[x] & 0xFF00) * (Uint32)t) >> 8;
            out[x] = (rb & 0xFF00FF) | (g & 0xFF00);
        }
    }
    SDL_UnlockSurface(screen);
}

}  // namespace

int main(int argc, char** argv)
{
    int fps = 60;
    double seconds = 3;
    std::string data = ".";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--fps"))
            fps = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--seconds"))
            seconds = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--data"))
            data = argv[i + 1];
    }
    std::string folder = data + "/DATA/";
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) < 0)
        return 1;
    SDL_Surface* screen = SDL_SetVideoMode(kWidth, kHeight, 32, 0);
    if (!screen)
        return 1;
    SDL_WM_SetCaption("floor SDL", nullptr);
    play_tune(folder + "msx/tune1.xm");
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return 1;
    std::vector<std::vector<std::vector<unsigned char>>> faces;
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf"})
        faces.push_back(glyphs_of(library, folder + "fonts/" + name));
    SDL_Surface* panel = decode_jpeg(folder + "panels/term/skin.jpg");
    decode_png(folder + "panels/paper/skin.png");
    SDL_Surface* oldBand = new_picture(kBandHeight);
    SDL_Surface* newBand = new_picture(kBandHeight);
    SDL_Rect bandRows = {0, 48, kWidth, kBandHeight};
    SDL_BlitSurface(panel, &bandRows, oldBand, nullptr);
    SDL_FillRect(newBand, nullptr, 0xE0E0D0);
    Uint32 start = SDL_GetTicks();
    double due = start;
    int frames = 0;
    for (bool running = true; running;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                running = false;
        SDL_BlitSurface(panel, nullptr, screen, nullptr);
        cross_fade(oldBand, newBand, frames % 257, screen);
        SDL_Flip(screen);
        frames++;
        if (!pace_next_frame(start, seconds, fps, &due))
            break;
    }
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("frames %d seconds %.3f peak_rss_kb %ld glyph_sets %zu\n", frames, (SDL_GetTicks() - start) / 1000.0,
           usage.ru_maxrss, faces.size());
    fflush(stdout);
    SDL_CloseAudio();
    openmpt_module_destroy(tune);
    FT_Done_FreeType(library);
    SDL_Quit();
    return 0;
}
