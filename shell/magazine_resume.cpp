// Resuming: the place the reader left (the article, its scroll position,
// the link selection and the panel) is kept in the resume.cfg when
// the article changes and when the magazine ends; the next start opens it
// instead of the front page, which then lies one step back.
#include "shell/magazine.h"
#include "shell/magazine_local.h"

#include "articles/art.h"
#include "base/misc.h"
#include "shell/resume.h"
#include "ui/panel.h"

#include <sys/stat.h>

#include <cstring>

static int readPlace = 0;
static int keepPlace = 0;
static int notePending = 0;

void magazine_set_resume(int read, int keep)
{
    readPlace = read;
    keepPlace = keep;
}

// Whether the scroll position is one the article can show in its view: from
// its first page stop to where line and page moves end, and for two columns
// a right column that goes on below the left one (or shows nothing).
static bool scroll_exists(const Art* art, const int view[2])
{
    int n = art->pageStopCount;
    if (n == 0)
        return view[0] == art->scroll;
    int last = !art->columns ? n - 1 : (n == 1 ? 0 : n - 2);
    if (view[0] < art->pageStops[0] || view[0] > art->pageStops[last])
        return false;
    if (!art->columns || view[1] == ART_NO_RIGHT_COLUMN)
        return true;
    long long right = -(long long)view[1];
    return right > view[0] && right <= (long long)art->contentHeight + art->viewPix.height;
}

static void drop(Art* art)
{
    art_free(art);
    delete art;
}

// A place that is gone leaves the first panel shown.
static int no_place()
{
    if (magazine.current_panel_index != 0)
        magazine_panel_enter(0);
    return 0;
}

int magazine_resume_place(const char* frontPage)
{
    Magazine& m = magazine;
    ResumePlace place;
    notePending = 0;
    if (!readPlace || !resume_read(&place))
        return 0;
    // The issue may have no such panel any more.
    Panel* panel = magazine_panel_enter(place.panel);
    if (!panel)
        return 0;
    // A place that is gone (the article, its page) is no place: the front
    // page, as without the file, and nothing said.
    Art* art = magazine_try_load_article(place.article);
    if (!art)
        return no_place();
    art_set_view(art, &panel->image_a);
    if (!scroll_exists(art, place.view)) {
        drop(art);
        return no_place();
    }
    if (!art->columns)
        place.view[1] = art->rightColumnOffset;   // one column: not used
    m.article = art;
    copy_limited(m.article_name, place.article, sizeof m.article_name);
    art_set_scroll(art, place.view);
    m.link_selection = place.selection < art->linksTable.count ? place.selection : -1;
    bool front = strcmp(place.article, frontPage) == 0;
    if (!front) {
        // One step back is the front page, at its top.
        ArticleStackEntry& e = m.article_stack[0];
        memset(&e, 0, sizeof e);
        copy_limited(e.name, frontPage, sizeof e.name);
        m.stack_depth = 1;
    }
    // The top of the front page is where every start begins: nothing to
    // continue there.
    bool top = art->pageStopCount == 0 || place.view[0] == art->pageStops[0];
    notePending = !(front && top && place.panel == 0);
    return 1;
}

void magazine_resume_note()
{
    if (!notePending || magazine.dissolve_pending)
        return;
    notePending = 0;
    magazine_say("Continue reading");
}

void magazine_save_place()
{
    const Magazine& m = magazine;
    if (!keepPlace || !m.article || !m.current_panel)
        return;
    ResumePlace place = {};
    copy_limited(place.article, m.article_name, sizeof place.article);
    art_get_scroll(m.article, place.view);
    place.selection = m.link_selection;
    place.panel = m.current_panel_index;
    // A reader that never left the top of the front page leaves no file
    // behind (and an issue folder as it found it).
    bool atStart = m.stack_depth == 0 && place.panel == 0 &&
                   (m.article->pageStopCount == 0 || place.view[0] == m.article->pageStops[0]);
    if (atStart && !resume_kept())
        return;
    resume_write(place);
}
