// The issue folder a benchmark reads from: a temporary folder of its own,
// entered for the rest of the run and removed when it ends, with the
// files the benchmark writes there and a TrueType engine over copies of
// the faces it names; and the timed opening of an article.
#pragma once

#include "articles/art.h"
#include "gfx/gfx.h"
#include "fsys/mx_fsys.h"
#include "support/temp_dir.h"
#include "text/ttfengine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace bench_issue {

// The whole file, or the run aborts.
inline void write_text(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// Enters the folder (once a run) with data.rs of the bytes given (empty:
// every DATA/... name is read as the plain file of its last component) and
// opens the issue there.
inline void enter(const char* prefix, const std::string& archive = "")
{
    static support::TempDir dir(prefix);
    write_text("data.rs", archive);
    resource_open();
}

// An engine with the faces in its pool, in order.
inline TtfEngine* engine_with_faces(const std::vector<std::string>& faces)
{
    TtfEngine* engine = new TtfEngine();
    ttf_engine_init(engine);
    for (const std::string& face : faces)
        ttf_font_pool_add(engine, face.c_str());
    return engine;
}

// Copies of the face files in the folder, the reader following no link out
// of the issue: an engine with them in its pool as DATA/fonts/NAME, the one
// articles use (with no bitmap font).
inline TtfEngine* articles_with_copies(const std::vector<std::string>& paths)
{
    std::vector<std::string> faces;
    for (const std::string& path : paths) {
        std::string name = std::filesystem::path(path).filename().string();
        std::error_code error;
        if (!std::filesystem::copy_file(path, name, error))
            abort();
        faces.push_back("DATA/fonts/" + name);
    }
    TtfEngine* engine = engine_with_faces(faces);
    art_use_fonts(engine, nullptr);
    return engine;
}

// The first call enters the folder, makes the engine of articles_with_copies
// and calls write() to write the benchmark's files; every call returns
// that engine.
template <typename Write>
inline TtfEngine* articles_issue(const char* prefix, const std::vector<std::string>& paths, Write write)
{
    static TtfEngine* engine = nullptr;
    if (!engine) {
        enter(prefix);
        engine = articles_with_copies(paths);
        write();
    }
    return engine;
}

// Times the load and the first view (640 x 300) of the article, as the
// reader opens one; freeing it is not timed.
inline void time_load_and_first_view(benchmark::State& state, const char* name)
{
    Pix view = {};
    pix_alloc(&view, 640, 300);
    Art* art = new Art();
    for (auto _ : state) {
        art_load(art, name);
        art_set_view(art, &view);
        state.PauseTiming();
        art_free(art);
        memset((void*)art, 0, sizeof *art);
        state.ResumeTiming();
    }
    delete art;
    pix_free(&view);
}

}  // namespace bench_issue
