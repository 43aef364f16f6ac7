#include "gfx/loadreason.h"

#include "base/misc.h"
#include "gfx/gfx.h"

#include <cstdio>
#include <cstring>

static char reason[256];
static char warning[256];
static char name[1024];

void load_reason_clear()
{
    reason[0] = 0;
    warning[0] = 0;
}

void load_reason_set(const char* text)
{
    copy_limited(reason, text ? text : "", sizeof reason);
}

const char* load_reason()
{
    return reason;
}

void load_reason_name(const char* text)
{
    copy_limited(name, text ? text : "", sizeof name);
}

void load_reason_stop_size(const char* path, int width, int height)
{
    if (width <= 0 && height <= 0)
        snprintf(reason, sizeof reason, "width %i, height %i", width, height);
    else if (width <= 0)
        snprintf(reason, sizeof reason, "width %i", width);
    else
        snprintf(reason, sizeof reason, "height %i", height);
    fatal_about(name[0] ? name : path, reason);
    name[0] = 0;
    Pix none = {};
    pix_alloc(&none, 0, 0);   // stops
}

void load_warning_set(const char* text)
{
    if (!warning[0])  // the first damage found is the one named
        copy_limited(warning, text ? text : "", sizeof warning);
}

void load_warning_missing_rows(int firstMissing, int fileEnded)
{
    char text[96];
    snprintf(text, sizeof text, "rows %i.. are missing (%s)", firstMissing,
             fileEnded ? "the file ends early" : "the image data ends early");
    load_warning_set(text);
}

const char* load_warning()
{
    return warning;
}

enum { kDamageMax = 64 };
static LoadDamage damages[kDamageMax];
static int damageCount = 0;

int load_damage_count()
{
    return damageCount;
}

const LoadDamage* load_damage(int i)
{
    return i >= 0 && i < damageCount ? &damages[i] : nullptr;
}

void load_damage_add(const char* name, const char* text)
{
    for (int i = 0; i < damageCount; i++)
        if (!strcmp(damages[i].name, name))
            return;
    if (damageCount == kDamageMax)
        return;
    copy_limited(damages[damageCount].name, name, sizeof damages[damageCount].name);
    copy_limited(damages[damageCount].warning, text, sizeof damages[damageCount].warning);
    damageCount++;
}
