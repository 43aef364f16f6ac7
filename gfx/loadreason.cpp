#include "gfx/loadreason.h"

#include "base/misc.h"

static char reason[256];

void load_reason_clear()
{
    reason[0] = 0;
}

void load_reason_set(const char* text)
{
    copy_limited(reason, text ? text : "", sizeof reason);
}

const char* load_reason()
{
    return reason;
}
