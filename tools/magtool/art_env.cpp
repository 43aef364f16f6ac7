/*
 * Opens an issue with one laid-out article for the tools and takes both down again. Opening goes
 * from the issue to the text engine, the fonts, the article and the view, as later steps use what
 * earlier ones set up; closing frees the article before its fonts. A file-level pointer lets the
 * exit handler close the issue when a step ends the process halfway.
 */
#include "tools/magtool/art_env.h"

#include "base/misc.h"
#include "fsys/mx_fsys.h"
#include "gfx/bitfont.h"
#include "text/textenc.h"
#include "text/ttfengine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// A resource name that resolves to a readable file.
static int resource_exists(const char* name)
{
    // The unlock goes by path, so the path is copied out before resource_fopen gets the lock.
    ResourceLock* lock = resource_lock(name);
    char path[sizeof lock->path];
    copy_limited(path, lock->path, sizeof path);
    FILE* f = resource_fopen(lock);
    if (f)
        fclose(f);
    resource_unlock(path);
    return f != nullptr;
}

// The issue's temporary copy goes with the process, fatal stops included.
static OpenIssue* openedIssue;

static void close_opened_issue()
{
    if (openedIssue)
        magtool_close_issue(openedIssue);
}

void art_env_open(ArtEnv* env, const IssueOptions& options, const char* article, int viewHeight)
{
    *env = ArtEnv();
    std::string why;
    if (!magtool_open_issue(options, &env->issue, &why)) {
        fprintf(stderr, "magtool: %s\n", why.c_str());
        exit(1);
    }
    // From here on, an exit before art_env_close, such as one while the article loads, still
    // closes the issue.
    openedIssue = &env->issue;
    register_exit_handler(close_opened_issue);
    magtool_issue_resources(env->issue);
    textenc_load();
    env->engine = new TtfEngine();
    ttf_engine_init(env->engine);
    // An issue without a font list still shows its bitmap-font text.
    ttf_engine_add_font_list(env->engine, "DATA/configs/fonts.txt");
    if (resource_exists("DATA/fonts/fixed.fnt"))
        env->font = new BitFont("DATA/fonts/fixed.fnt");
    art_use_fonts(env->engine, env->font);
    env->art = new Art();
    art_load(env->art, article);
    pix_alloc(&env->view, 640, viewHeight);
    art_set_view(env->art, &env->view);
}

void art_env_close(ArtEnv* env)
{
    if (env->art) {
        art_free(env->art);
        delete env->art;
    }
    if (env->view.block)
        pix_free(&env->view);
    // Detached first, so the article code keeps no pointer to a deleted font.
    art_use_fonts(nullptr, nullptr);
    delete env->font;
    if (env->engine) {
        ttf_engine_done(env->engine);
        delete env->engine;
    }
    magtool_close_issue(&env->issue);
    // Cleared so that a later exit does not close the issue again.
    openedIssue = nullptr;
    unregister_exit_handler(close_opened_issue);
    *env = ArtEnv();
}

int art_env_parse_int(const char* text, int minimum, int* value)
{
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success.
    errno = 0;
    long v = strtol(text, &end, 10);
    if (*end || errno || v < minimum || v > 100000)
        return 0;
    *value = (int)v;
    return 1;
}
