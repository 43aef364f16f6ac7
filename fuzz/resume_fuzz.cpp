// resume.cfg as arbitrary bytes: a text is a place or not, never more; a
// place written out reads back as the same place.
#include "shell/resume.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResumePlace place;
    memset(&place, 0x5A, sizeof place);
    if (!resume_parse((const char*)data, size, &place))
        return 0;
    if (!memchr(place.article, 0, sizeof place.article))
        abort();
    std::string text = resume_format(place);
    ResumePlace again;
    if (!resume_parse(text.data(), text.size(), &again) || strcmp(again.article, place.article) != 0 ||
        again.view[0] != place.view[0] || again.view[1] != place.view[1] || again.selection != place.selection ||
        again.panel != place.panel)
        abort();
    return 0;
}
