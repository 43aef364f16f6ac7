// gen_config: writes the two binary settings files of the issue from text.
//   gen_config keydefs SOURCE OUT  - 24 little-endian scan codes from "slot code" lines
//   gen_config setup OUT           - the 52-byte engine setup, defaults but windowed
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

static int write_ints(const char* path, const std::vector<int32_t>& values)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "gen_config: %s: cannot write\n", path);
        return 1;
    }
    for (int32_t v : values) {
        uint32_t u = uint32_t(v);
        unsigned char b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
        std::fwrite(b, 1, 4, f);
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

// Lines hold "SLOT SCANCODE" and anything after them; '#' starts a comment line.
static int keydefs(const char* source, const char* out)
{
    FILE* f = std::fopen(source, "rb");
    if (!f) {
        std::fprintf(stderr, "gen_config: %s: cannot open\n", source);
        return 1;
    }
    std::vector<int32_t> codes(24, 0);
    std::vector<int> seen(24, 0);
    char line[512];
    int line_no = 0, bad = 0;
    while (std::fgets(line, sizeof line, f)) {
        line_no++;
        char* p = line + std::strspn(line, " \t");
        if (*p == '#' || *p == '\n' || *p == '\r' || *p == 0)
            continue;
        int slot, code;
        if (std::sscanf(p, "%i %i", &slot, &code) != 2 || slot < 0 || slot > 23 || code < 0 || code > 255 ||
            seen[slot]) {
            std::fprintf(stderr, "gen_config: %s:%d: expected a new slot 0-23 and a scan code 0-255\n", source,
                         line_no);
            bad = 1;
            continue;
        }
        seen[slot] = 1;
        codes[slot] = code;
    }
    std::fclose(f);
    for (int s = 0; s < 24; s++)
        if (!seen[s]) {
            std::fprintf(stderr, "gen_config: %s: slot %d has no key\n", source, s);
            bad = 1;
        }
    return bad ? 1 : write_ints(out, codes);
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "keydefs") == 0)
        return keydefs(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "setup") == 0)
        // useSimd, useMmx, fullScreen, mouseSleepDelay, scrollFadeTime, doubleBuffered,
        // softCursor, msxQuality, useMsx, startingTune, surfacesInVram, directXBlit, bitsPerPixel
        return write_ints(argv[2], {1, 1, 0, 2000, 2000, 1, 0, 1, 1, 0, 1, 0, 32});
    std::fprintf(stderr, "usage: gen_config keydefs SOURCE OUT | gen_config setup OUT\n");
    return 2;
}
