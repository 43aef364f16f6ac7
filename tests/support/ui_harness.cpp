#include "ui_support.h"

#include "platform/sdl.h"
#include "../support/child.h"
#include "../support/fatal.h"
#include "../support/files.h"
#include "../support/pictures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

uint32_t fakeNow = 0;

static Uint32 fake_ticks() { return fakeNow; }

void use_fake_clock()
{
    fakeNow = 0;
    sdl().SDL_GetTicks = fake_ticks;
}

void write_png(const std::string& path, int width, int height, const std::vector<uint32_t>& px)
{
    ASSERT_TRUE(support::write_png_rgb(path, width, height, px)) << path;
}

void write_png_fill(const std::string& path, int width, int height, uint32_t colour)
{
    write_png(path, width, height, std::vector<uint32_t>((size_t)width * height, colour));
}

// Every pixel a literal code (see support::literal_gif).
void write_gif(const std::string& path, int width, int height, const std::vector<uint8_t>& px)
{
    ASSERT_TRUE(support::write_file(path, support::literal_gif(width, height, px, "87a", 200))) << path;
}

void write_text(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(support::write_file(path, text)) << path;
}

void make_pix(Pix* pix, int width, int height, uint32_t colour)
{
    pix_alloc(pix, width, height);
    for (int i = 0; i < width * height; i++)
        pix->pixels[i] = colour;
}

uint32_t pixel(const Pix& pix, int x, int y) { return pix.pixels[(size_t)y * pix.width + x]; }

TempCwd::TempCwd() : support::TempDir("orvane_ui"), dir(path()), old(previous())
{
    // An archive without entries: every name falls back to the plain file.
    write_text("data.rs", "");
}

std::string child_output(void (*body)(void*), void* context)
{
    return support::child_stdout([&] { body(context); });
}

std::string fatal_message(const char* unit, const char* message)
{
    return std::string(unit) + " : " + message;
}

std::string fatal_unit_and_message(const std::string& printed)
{
    support::FatalView view;
    view.unit = true;
    view.lastSpace = false;
    return support::fatal_part(printed, view);
}
