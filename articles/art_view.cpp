// The article view: page stops, scroll moves, hover detection, drawing of
// both columns, the caption and keyboard link selection.
#include "articles/art.h"
#include "articles/art_local.h"

#include "base/misc.h"
#include "gfx/bitfont.h"
#include "text/textenc.h"
#include "text/ttfengine.h"

#include <algorithm>
#include <cstring>
#include <vector>

static const char kUnit[] = "art";

// Distance from the left column to the right one. Drawing, hit-testing and the source line look-up
// all add it to x0, so what is shown and what is clicked agree.
enum { RIGHT_COLUMN_X = 320 };

// View arithmetic mixes article coordinates, sizes, JLIMIT widths and view
// offsets: it is done in 64 bits, and a position handed on to a drawing call
// is held within +-2^30, far outside any view, so no article can overflow it.
static const long long kHeldPosition = 1LL << 30;

// Clamping comes before the cast, so the value fits an int: 5000000000 becomes 1073741824, while
// anything within the range passes unchanged.
static int held(long long v)
{
    return (int)std::max(-kHeldPosition, std::min(v, kHeldPosition));
}

// Gives 0 while no view is attached, so the scroll arithmetic can call it without testing the
// pointer.
static int view_height(const Art* art)
{
    return art->view ? art->view->height : 0;
}

// ---- Line index ------------------------------------------------------------------

// The lines in y order and in bottom order, with the running maximum of the
// bottoms in y order: the page-stop walk answers each step with a binary
// search, and drawing and hit-testing find the lines in view the same way.
// Kept with the Art and rebuilt when its lines change (they only ever grow
// at the head of the list).
struct ArtLineIndex {
    // New lines go in at the head, so a different head means the index is stale. A changed y or
    // height in an existing line does not show here and needs art_view_forget.
    const ArtLine* head;               // art->lines when built
    std::vector<ArtLine*> byTop;
    std::vector<long long> tops;
    std::vector<long long> bottomsByTop;  // bottom of byTop[i]
    // Never falls from one entry to the next, which is what allows a binary search although the
    // single bottoms are in no order.
    std::vector<long long> maxBottom;   // over byTop[0 .. i]
    std::vector<int> listOrder;         // position of byTop[i] in the list
    std::vector<size_t> byBottom;       // byTop positions in bottom order
    std::vector<long long> bottoms;     // bottom of byTop[byBottom[i]]
    // Working marks of compute_page_stops, cleared at the start of each run.
    std::vector<char> placed;           // page-stop marks, by byTop position
    // Falls below 0 only through a line of negative height; lines_in_view widens its search range
    // by it.
    long long lowestHeight;             // the smallest line height, at most 0
};

static long long bottom_of(const ArtLine* line)
{
    return (long long)line->y + line->height;
}

// Appends to the vectors, so it has to be given a newly made index.
static void build_index(const Art* art, ArtLineIndex& index)
{
    std::vector<std::pair<ArtLine*, int>> lines;
    // The list position is noted before sorting, so that lines_in_view can restore the list order
    // later.
    for (ArtLine* line = art->lines; line; line = line->next)
        lines.push_back({line, (int)lines.size()});
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first->y < b.first->y; });
    index.head = art->lines;
    index.lowestHeight = 0;
    // Lower than any sum of two ints, so the first line's bottom replaces it.
    long long highest = -(1LL << 62);
    for (const auto& entry : lines) {
        ArtLine* line = entry.first;
        index.byTop.push_back(line);
        index.listOrder.push_back(entry.second);
        index.tops.push_back(line->y);
        index.bottomsByTop.push_back(bottom_of(line));
        // Lines covering 0 to 30 and 10 to 20 give the running maxima 30 and 30: the second entry
        // still tells that something reaches down to 30.
        highest = std::max(highest, bottom_of(line));
        index.maxBottom.push_back(highest);
        index.lowestHeight = std::min(index.lowestHeight, (long long)line->height);
    }
    // Holds positions in byTop rather than line pointers, so the walk by bottom and the walk by
    // top share one array of marks.
    for (size_t i = 0; i < lines.size(); i++)
        index.byBottom.push_back(i);
    const std::vector<long long>& bottom = index.bottomsByTop;
    std::stable_sort(index.byBottom.begin(), index.byBottom.end(),
                     [&](size_t a, size_t b) { return bottom[a] < bottom[b]; });
    for (size_t i : index.byBottom)
        index.bottoms.push_back(bottom[i]);
    index.placed.assign(lines.size(), 0);
}

// Builds the index on first use and again when the head of the list has changed. The reference
// holds only until the next rebuild or art_view_forget, so it should not be kept.
static ArtLineIndex& line_index(Art* art)
{
    if (!art->lineIndex || art->lineIndex->head != art->lines) {
        delete art->lineIndex;
        art->lineIndex = new ArtLineIndex();
        build_index(art, *art->lineIndex);
    }
    return *art->lineIndex;
}

void art_view_forget(Art* art)
{
    delete art->lineIndex;
    // The null pointer makes line_index build anew and keeps the deleted index from being used or
    // deleted again.
    art->lineIndex = nullptr;
}

// The lines whose whole height can lie in the view at offset off, in list
// order (the order in which they are hit-tested and drawn).
static void lines_in_view(Art* art, int off, std::vector<const ArtLine*>& out)
{
    const ArtLineIndex& index = line_index(art);
    // A line appears at off + y, so its top is inside the view from y = -off on. With off -100, a
    // view height of 200 and no negative heights, tops from 100 to 300 are taken. Lines in that
    // range may still stick out at the bottom; line_visible drops those.
    long long from = -(long long)off;
    long long to = (long long)view_height(art) - off - index.lowestHeight;
    auto first = std::lower_bound(index.tops.begin(), index.tops.end(), from);
    auto last = std::upper_bound(first, index.tops.end(), to);
    // Static to reuse its storage between calls, so it still holds the previous result and is
    // cleared first.
    static std::vector<std::pair<int, const ArtLine*>> found;
    found.clear();
    for (auto it = first; it != last; ++it) {
        size_t i = (size_t)(it - index.tops.begin());
        found.push_back({index.listOrder[i], index.byTop[i]});
    }
    // Undoes the y order: where lines overlap, the list order decides which link is hit first and
    // which text is drawn on top.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    out.clear();
    for (const auto& entry : found)
        out.push_back(entry.second);
}

// ---- Page stops ------------------------------------------------------------------

// The scroll position that moves t up to the top of every line that row t
// cuts: the smallest top among lines with top < t < bottom, or t itself.
static long long aligned_stop(const ArtLineIndex& index, long long t)
{
    auto first = std::upper_bound(index.maxBottom.begin(), index.maxBottom.end(), t);
    if (first == index.maxBottom.end())
        return t;
    long long top = index.tops[(size_t)(first - index.maxBottom.begin())];
    return top < t ? top : t;
}

static void compute_page_stops(Art* art, int V)
{
    ArtLineIndex& index = line_index(art);
    art->pageStopCount = 0;
    memset(art->pageStops, 0, sizeof art->pageStops);
    // Marks left from an earlier view height would make lines count as shown that the new pages
    // cut.
    std::fill(index.placed.begin(), index.placed.end(), 0);
    long long s = 0;
    for (;;) {
        art->pageStops[art->pageStopCount++] = (int)s;
        // Tested after the store, so filling the last entry already counts as too many; the array
        // is not written beyond its end.
        if (art->pageStopCount == ART_MAX_PAGE_STOPS)
            FATAL("Max lines overload !");
        // Mark the lines the page shows whole: tops in [s, s + V].
        size_t from = (size_t)(std::lower_bound(index.tops.begin(), index.tops.end(), s) -
                               index.tops.begin());
        size_t to = (size_t)(std::upper_bound(index.tops.begin(), index.tops.end(), s + V) -
                             index.tops.begin());
        for (size_t i = from; i < to; i++)
            if (index.bottomsByTop[i] <= s + V)
                index.placed[i] = 1;
        // The nearest unplaced line that crosses the bottom edge.
        auto below = std::upper_bound(index.bottoms.begin(), index.bottoms.end(), s + V);
        size_t i = (size_t)(below - index.bottoms.begin());
        // A line that some page has shown whole needs no further stop. When no unplaced bottom is
        // left beyond the edge, the stops are complete.
        while (i < index.byBottom.size() && index.placed[index.byBottom[i]])
            i++;
        if (i == index.byBottom.size())
            break;
        // The last row of that line, a row still inside it, from which aligned_stop can move up to
        // the line's top.
        long long t = index.bottoms[i] - 1;
        s = aligned_stop(index, t);
    }
}

void art_set_view(Art* art, const Pix* view)
{
    if (!view)
        return;
    // Page stops depend on the view's height alone, so a new width keeps them. The test must come
    // before the copy below: art->view points at viewPix, and afterwards the old height is gone.
    // The scroll position is not touched here.
    if (!art->view || art->view->height != view->height)
        compute_page_stops(art, view->height);
    art->viewPix = *view;
    art->view = &art->viewPix;
}

void art_set_pointer(Art* art, int x, int y)
{
    art->pointerX = x;
    art->pointerY = y;
}

// ---- Scroll rules -----------------------------------------------------------------

static int align_top(const Art* art, int off)
{
    // Moves the view up by the largest hidden part of the lines its top edge cuts. off is the
    // negated scroll: with off -50, a line at y 30 of height 30 has its top at -20, so m is 20 and
    // the result -30 puts that line at row 0.
    long long m = 0;
    for (const ArtLine* line = art->lines; line; line = line->next) {
        long long top = (long long)line->y + off;
        if (top < 0 && top + line->height > 0)
            m = std::max(m, -top);
    }
    return held(off + m);
}

static int right_column_offset(const Art* art, int off)
{
    // off - V lets the right column start where the left one ends; m then brings lines cut by that
    // edge back whole. With off 0, V 200 and a line at 190 of height 20, m is 10 and the result
    // -190, so the line opens the right column.
    long long V = view_height(art);
    long long m = 0;
    for (const ArtLine* line = art->lines; line; line = line->next) {
        long long top = (long long)line->y + off;
        if (top < V && top + line->height > V)
            m = std::max(m, V - top);
    }
    return held(off - V + m);
}

static int line_step(const Art* art)
{
    // The step is the height of the line that ends first among those starting at or below the
    // view's top. Lines above the top edge are passed over, even when partly in view.
    long long off = -(long long)art->scroll;
    const ArtLine* nearest = nullptr;
    long long m = 0;
    for (const ArtLine* line = art->lines; line; line = line->next) {
        if (line->y + off < 0)
            continue;
        long long bottom = line->y + off + line->height;
        if (!nearest || bottom < m) {
            nearest = line;
            m = bottom;
        }
    }
    // The view stands below the start of every line; a step of 0 leaves the scroll as it is.
    if (!nearest) {
        log_message("FUCKED!");
        return 0;
    }
    int step = 0;
    for (const ArtLine* line = art->lines; line; line = line->next)
        if (line->y + off >= 0 && line->y + off + line->height == m)
            step = std::max(step, line->height);
    return step;
}

static int last_stop_at_or_before(const Art* art, int s)
{
    // Also 0 when no stop qualifies, so callers with at least one stop can use the result as an
    // index unchecked.
    int j = 0;
    for (int i = 0; i < art->pageStopCount; i++)
        if (art->pageStops[i] <= s)
            j = i;
    return j;
}

static int first_stop_after(const Art* art, int s)
{
    for (int i = 0; i < art->pageStopCount; i++)
        if (art->pageStops[i] > s)
            return i;
    // One past the last index when no stop follows; callers must test for it before indexing.
    return art->pageStopCount;
}

// ---- Scroll moves (nothing happens before a view is attached) ---------------------

void art_home(Art* art)
{
    int n = art->pageStopCount;
    if (n == 0)
        return;
    art->scroll = art->pageStops[0];
    // scroll is subtracted from a line's y but rightColumnOffset is added, hence the minus sign.
    // The right column shows the stop after the left one.
    if (art->columns)
        art->rightColumnOffset = n > 1 ? -art->pageStops[1] : ART_NO_RIGHT_COLUMN;
}

void art_end(Art* art)
{
    int n = art->pageStopCount;
    if (n == 0)
        return;
    if (!art->columns) {
        art->scroll = art->pageStops[n - 1];
    } else if (n == 1) {
        art->scroll = art->pageStops[0];
        art->rightColumnOffset = ART_NO_RIGHT_COLUMN;
    } else {
        // The last page belongs in the right column, so the left one stands a stop earlier: stops
        // 0, 60, 120 give scroll 60 and right offset -120.
        art->scroll = art->pageStops[n - 2];
        art->rightColumnOffset = -art->pageStops[n - 1];
    }
}

void art_page_down(Art* art)
{
    int n = art->pageStopCount;
    if (n == 0)
        return;
    const int* stop = art->pageStops;
    if (!art->columns) {
        if (!art->scrollPages)
            return;
        // Searching by position rather than keeping a page number also works when line scrolling
        // has left the view between stops: with stops 0, 60, 120 and scroll 70 the next is 120.
        int i = first_stop_after(art, art->scroll);
        if (n == 1 || i == n)
            art_end(art);
        else
            art->scroll = stop[i];
        return;
    }
    if (!art->columnStep && !art->pageStep)
        return;
    if (n == 1) {
        art_end(art);
        return;
    }
    int i = first_stop_after(art, art->scroll);
    // columnStep wins when both switches are on. With stops 0, 60, 120, 180, 240 and scroll 0, i
    // is 1: columnStep shows 60 and 120, so the old right page moves left, while pageStep shows
    // 120 and 180, two new pages.
    int step = art->columnStep ? 0 : 1;
    // Tests the right column's index, the larger of the two, so both array reads below stay within
    // the stops; otherwise the view goes to the end position.
    if (i + 1 + step >= n) {
        art_end(art);
        return;
    }
    art->scroll = stop[i + step];
    art->rightColumnOffset = -stop[i + 1 + step];
}

void art_page_up(Art* art)
{
    int n = art->pageStopCount;
    if (n == 0)
        return;
    const int* stop = art->pageStops;
    if (!art->columns) {
        if (!art->scrollPages)
            return;
        int j = last_stop_at_or_before(art, art->scroll);
        if (n == 1 || j == 0)
            art_home(art);
        else
            art->scroll = stop[j - 1];
        return;
    }
    if (!art->columnStep && !art->pageStep)
        return;
    int j = last_stop_at_or_before(art, art->scroll);
    if (n == 1 || j == 0) {
        art_home(art);
        return;
    }
    // j is at least 1 here. Going back one column, the stop the left column stood on moves to the
    // right.
    if (art->columnStep) {
        art->scroll = stop[j - 1];
        art->rightColumnOffset = -stop[j];
    } else {
        // From stop 1, two back would be -1; it is held at 0 and the right column shows stop 1.
        int k = std::max(j - 2, 0);
        art->scroll = stop[k];
        art->rightColumnOffset = -stop[k + 1];
    }
}

static void finish_line_move(Art* art)
{
    // align_top works on offsets, so the sign is turned both ways. The scroll is settled first
    // because the right column's offset is derived from it.
    art->scroll = -align_top(art, -art->scroll);
    if (art->columns)
        art->rightColumnOffset = right_column_offset(art, -art->scroll);
}

void art_line_down(Art* art)
{
    int n = art->pageStopCount;
    if (n == 0 || !art->scrollLines)
        return;
    art->scroll = held((long long)art->scroll + line_step(art));
    // The same end positions as in art_end: in two columns the left one stops at the last stop but
    // one, unless there is only one stop.
    int last = !art->columns ? n - 1 : (n == 1 ? 0 : n - 2);
    int limit = art->pageStops[last];
    if (art->scroll > limit)
        art->scroll = limit;
    // Runs after the limit, which still holds because alignment can only lower the scroll.
    finish_line_move(art);
}

void art_line_up(Art* art)
{
    if (art->pageStopCount == 0 || !art->scrollLines)
        return;
    // The step is measured on the line now at the top, not on the one coming into view; if that
    // one is taller and gets cut, finish_line_move goes up further to its top.
    art->scroll = held((long long)art->scroll - line_step(art));
    if (art->scroll < 0)
        art->scroll = 0;
    finish_line_move(art);
}

void art_get_scroll(const Art* art, int view[2])
{
    // The two values have opposite signs: a scroll position and an offset. art_set_scroll takes
    // the pair back in this form.
    view[0] = art->scroll;
    view[1] = art->rightColumnOffset;
}

void art_set_scroll(Art* art, const int view[2])
{
    art->scroll = view[0];
    art->rightColumnOffset = view[1];
    // Otherwise the next art_render would go to the first stop and lose the position just set.
    art->needsHome = 0;
}

float art_scroll_fraction(const Art* art)
{
    if (art->contentHeight < 2)
        return 0;
    int n = art->pageStopCount;
    // Up to this many stops less one, all pages show at once, so nothing can scroll and the
    // fraction is 1.
    int needed = art->columns ? 3 : 2;
    if (n < needed)
        return 1;
    // The furthest position that art_end reaches. With stops 0, 60, 120 and scroll 30, one column
    // gives 30 / 120 = 0.25, two columns 30 / 60 = 0.5.
    int last = art->pageStops[art->columns ? n - 2 : n - 1];
    if (art->scroll >= last)
        return 1;
    float f = (float)art->scroll / (float)last;
    return std::min(std::max(f, 0.0f), 1.0f);
}

// ---- Hover ------------------------------------------------------------------------

void art_hover_link(Art* art, int linkId)
{
    // Cleared before the look-up, so an id without a target ends the hover instead of keeping the
    // old one.
    art->hoveredLinkId = -1;
    art->hoveredTarget = nullptr;
    if (const LinkTarget* t = art_link_target(art, linkId)) {
        art->hoveredLinkId = linkId;
        art->hoveredTarget = t->text;
    }
}

void art_clear_hover(Art* art)
{
    art->hoveredLinkId = -1;
    art->hoveredTarget = nullptr;
}

const char* art_hovered_target(const Art* art)
{
    return art->hoveredTarget;
}

static void set_spacing(const TextRun* run)
{
    // Spacing is state of the engine, not an argument of its calls, so it must be set before each
    // run is drawn or hit-tested; a run would otherwise take the justification of the one before.
    TtfEngine* engine = art_text_engine();
    engine->letter_spacing = run->letterExtra;
    engine->space_extra = run->spaceExtra;
}

static int line_visible(const Art* art, const ArtLine* line, int x0, int off)
{
    // Sideways a partial overlap is enough, but vertically the line must fit whole. In a view of
    // height 200, a line at 190 of height 20 is neither drawn nor clickable. Needs an attached
    // view.
    long long left = (long long)x0 + line->x;
    long long top = (long long)off + line->y;
    return left + line->width >= 0 && left < art->view->width && top >= 0 &&
           top + line->height <= view_height(art);
}

static int hit_line(const Art* art, const ArtLine* line, int x0, int off)
{
    if (!line->hasLink || !line_visible(art, line, x0, off))
        return -1;
    for (const TextRun* run = line->runs; run; run = run->next) {
        if (!run->isLink)
            continue;
        int hit;
        // Spacing, text conversion and position must match draw_line_runs, or the clickable area
        // drifts away from the visible text.
        if (run->face) {
            set_spacing(run);
            hit = ttf_hit_test(art_text_engine(), art->pointerX, art->pointerY, run->text,
                               held((long long)x0 + run->x), held((long long)off + run->y),
                               run->face);
        } else {
            char latin1[ART_TEXT_SIZE];
            hit = bitfont_hit_test(art_bitmap_font(), art->pointerX, art->pointerY, art_bitmap_text(run->text, latin1),
                                   held((long long)x0 + run->x), held((long long)off + run->y));
        }
        if (hit)
            return run->linkId;
    }
    return -1;
}

static int hit_pictures(const Art* art, int x0, int off)
{
    for (const ArtPicture* pic = art->pictures; pic; pic = pic->next) {
        if (!pic->isLink)
            continue;
        // The area comes from basePix even while the hover picture shows, so swapping the pictures
        // cannot change the hit.
        long long px = (long long)x0 + pic->x, py = (long long)off + pic->y;
        if (px <= art->pointerX && art->pointerX <= px + pic->basePix->width && py <= art->pointerY &&
            art->pointerY <= py + pic->basePix->height)
            return pic->linkId;
    }
    return -1;
}

static int hit_column(Art* art, int x0, int off)
{
    static std::vector<const ArtLine*> lines;
    // Text is tried before pictures, in keeping with draw_column, which draws text over them.
    lines_in_view(art, off, lines);
    for (const ArtLine* line : lines) {
        int id = hit_line(art, line, x0, off);
        if (id != -1)
            return id;
    }
    return hit_pictures(art, x0, off);
}

// ---- Drawing -----------------------------------------------------------------------

static void draw_line_runs(Art* art, const ArtLine* line, int x0, int off)
{
    if (!line_visible(art, line, x0, off))
        return;
    for (const TextRun* run = line->runs; run; run = run->next) {
        // Compares link ids, so all runs of a link turn red together, across lines and wherever
        // the same target is used again.
        uint32_t colour = run->isLink && run->linkId == art->hoveredLinkId ? 0xFF0000u : run->colour;
        if (run->face) {
            set_spacing(run);
            ttf_draw_text(art_text_engine(), run->text, held((long long)x0 + run->x),
                          held((long long)off + run->y), colour, run->face, art->view, 0,
                          run->antialias);
        } else {
            char latin1[ART_TEXT_SIZE];
            bitfont_draw_text(art_bitmap_font(), art_bitmap_text(run->text, latin1), held((long long)x0 + run->x),
                              held((long long)off + run->y), colour, art->view, 0);
        }
    }
}

// A selected line's box, inverted over what is drawn there.
static void invert_line(const Art* art, const ArtLine* line, int x0, int off)
{
    Pix* view = art->view;
    // The box is clipped to the view because the loops below write pixels directly. The XOR flips
    // the three colour bytes and leaves the top one: 0xFFC040 becomes 0x003FBF.
    long long left = std::max(0LL, (long long)x0 + line->x), top = std::max(0LL, (long long)off + line->y);
    long long right = std::min((long long)view->width, (long long)x0 + line->x + line->width);
    long long bottom = std::min((long long)view->height, (long long)off + line->y + line->height);
    for (long long y = top; y < bottom; y++)
        for (long long x = left; x < right; x++)
            view->pixels[(size_t)y * view->width + (size_t)x] ^= 0xFFFFFFu;
}

static bool line_selected(const Art* art, const ArtLine* line)
{
    // Without the test for > 0, lines numbered 0 would match an empty selection of 0 to 0.
    return line->sourceLine > 0 && line->sourceLine >= art->selectedFirst && line->sourceLine <= art->selectedLast;
}

static void draw_column(Art* art, int x0, int off)
{
    // The drawing order is pictures, rules, text, then the selection, each over what came before.
    for (const ArtPicture* pic = art->pictures; pic; pic = pic->next) {
        // The hover picture needs the link to be hovered and the picture to be there; in every
        // other case the base picture is drawn.
        const Pix* image = pic->isLink && pic->hasHover && pic->alterPix &&
                                   pic->linkId == art->hoveredLinkId
                               ? pic->alterPix
                               : pic->basePix;
        blit(image, held((long long)x0 + pic->x), held((long long)off + pic->y), art->view,
             BLIT_KEYED, 1.0f);
    }
    // draw_line visits only the points inside the view, however long the rule;
    // a rule that misses the view is passed over without the call.
    long long w = art->view->width, h = art->view->height;
    for (const ArtRule* rule = art->rules; rule; rule = rule->next) {
        long long xa = (long long)x0 + rule->x1, xb = (long long)x0 + rule->x2;
        long long ya = (long long)off + rule->y1, yb = (long long)off + rule->y2;
        if (std::max(ya, yb) < 0 || std::min(ya, yb) >= h || std::max(xa, xb) < 0 ||
            std::min(xa, xb) >= w)
            continue;
        draw_line(held(xa), held(xb), held(ya), held(yb), rule->colour, art->view);
    }
    static std::vector<const ArtLine*> lines;
    lines_in_view(art, off, lines);
    for (const ArtLine* line : lines)
        draw_line_runs(art, line, x0, off);
    // A second pass after all text, so that a line drawn later cannot put uninverted text over a
    // selected one.
    if (art->selectedFirst > 0)
        for (const ArtLine* line : lines)
            if (line_selected(art, line) && line_visible(art, line, x0, off))
                invert_line(art, line, x0, off);
}

static int line_in_column(Art* art, int x0, int off, int y)
{
    static std::vector<const ArtLine*> lines;
    lines_in_view(art, off, lines);
    // Only y decides. The range leaves out the bottom row, so touching lines do not share one:
    // with lines at 0-16 and 16-32, y 16 belongs to the second. A result of 0 means no source
    // line.
    for (const ArtLine* line : lines)
        if (line->sourceLine > 0 && line->runs && line_visible(art, line, x0, off) &&
            (long long)off + line->y <= y && y < (long long)off + line->y + line->height)
            return line->sourceLine;
    return 0;
}

int art_source_line_at(Art* art, int x0, int x, int y)
{
    if (!art->view || y < 0 || y >= art->view->height)
        return 0;
    // Everything left of the right column's edge counts as the left column, including positions
    // before x0.
    if (art->columns && x >= x0 + RIGHT_COLUMN_X)
        return line_in_column(art, x0 + RIGHT_COLUMN_X, art->rightColumnOffset, y);
    return line_in_column(art, x0, -art->scroll, y);
}

void art_select_lines(Art* art, int first, int last)
{
    // The ends may come in either order: 5 and 2 select 2 to 5. Passing 0 for both removes the
    // selection, as draw_column wants a first line above 0.
    art->selectedFirst = std::min(first, last);
    art->selectedLast = std::max(first, last);
}

// The link under the pointer in either column, or -1.
static int hit_both_columns(Art* art, int x0)
{
    int id = hit_column(art, x0, -art->scroll);
    if (id == -1 && art->columns)
        id = hit_column(art, x0 + RIGHT_COLUMN_X, art->rightColumnOffset);
    return id;
}

int art_link_at(Art* art, int x0, int x, int y)
{
    if (!art->view)
        return -1;
    // The hit tests read the pointer from the Art, so it is lent the asked position and then put
    // back; the hover state is not touched.
    int pointerX = art->pointerX, pointerY = art->pointerY;
    art_set_pointer(art, x, y);
    int id = hit_both_columns(art, x0);
    art_set_pointer(art, pointerX, pointerY);
    return id;
}

void art_render(Art* art, int x0, int detectHover, int draw, int drawRight)
{
    if (!art->view)
        return;
    // Comes first, so that hit-testing and drawing both work with the final scroll position.
    if (art->needsHome) {
        art->needsHome = 0;
        art_home(art);
    }
    // Done before drawing, so the highlight shows in this same pass. With any other value of
    // detectHover the present hover stays, such as one chosen by keyboard.
    if (detectHover == 1)
        art_hover_link(art, hit_both_columns(art, x0));
    if (draw == 1)
        draw_column(art, x0, -art->scroll);
    if (art->columns && drawRight == 1)
        draw_column(art, x0 + RIGHT_COLUMN_X, art->rightColumnOffset);
}

ArtDrawKey art_draw_key(const Art* art, int x0)
{
    // Holds the hovered link but not the pointer position, so moving the pointer within one link
    // gives equal keys.
    ArtDrawKey key = {};
    key.content = art->contentStamp;
    key.x0 = x0;
    key.scroll = art->scroll;
    key.rightColumnOffset = art->rightColumnOffset;
    key.columns = art->columns;
    key.hoveredLinkId = art->hoveredLinkId;
    key.selectedFirst = art->selectedFirst;
    key.selectedLast = art->selectedLast;
    key.viewWidth = art->view ? art->view->width : 0;
    key.viewHeight = view_height(art);
    key.encoding = (int)textenc_current();
    key.engine = art_text_engine();
    key.font = art_bitmap_font();
    return key;
}

bool art_draw_keys_equal(const ArtDrawKey& a, const ArtDrawKey& b)
{
    // A field added to ArtDrawKey has to be filled above and compared here, or its changes go
    // unnoticed.
    return a.content == b.content && a.x0 == b.x0 && a.scroll == b.scroll &&
           a.rightColumnOffset == b.rightColumnOffset && a.columns == b.columns &&
           a.hoveredLinkId == b.hoveredLinkId && a.selectedFirst == b.selectedFirst &&
           a.selectedLast == b.selectedLast && a.viewWidth == b.viewWidth && a.viewHeight == b.viewHeight &&
           a.encoding == b.encoding && a.engine == b.engine && a.font == b.font;
}

// ---- Caption -----------------------------------------------------------------------

// The first ":ALT:" with at least one character after it, or -1.
static int caption_split(const char* text)
{
    int length = (int)strlen(text);
    const char* at = strstr(text, ":ALT:");
    // 5 is the length of ":ALT:". "ART:x:ALT:Hi" has length 12 and the marker at 5; 5 < 7 gives 5.
    // Without "Hi" the length is 10, and 5 < 5 fails, giving -1.
    if (at && (int)(at - text) < length - 5)
        return (int)(at - text);
    return -1;
}

void art_draw_caption(Art* art, int x, int y, Pix* target)
{
    static char buffer[ART_TEXT_SIZE];
    const char* text = nullptr;
    // A hovered link takes precedence over the title. Its caption is what follows the marker, or
    // the whole target if it has none.
    if (art->hoveredTarget) {
        copy_limited(buffer, art->hoveredTarget, sizeof buffer);
        int p = caption_split(buffer);
        text = p >= 0 ? buffer + p + 5 : buffer;
    } else if (art->title) {
        text = art->title;
    } else {
        return;
    }
    art_draw_caption_text(art, text, x, y, target);
}

int art_caption_text_width(Art* art, const char* text)
{
    if (!text)
        return 0;
    if (art->titleFace) {
        TtfEngine* engine = art_text_engine();
        // The last article run leaves its justification spacing in the engine; the caption is
        // measured, and drawn below, without any.
        engine->letter_spacing = 0;
        engine->space_extra = 0;
        return ttf_measure(engine, text, art->titleFace).width;
    }
    int width = 0, height = 0;
    bitfont_measure(art_bitmap_font(), text, &width, &height);
    return width;
}

int art_caption_descent(const Art* art)
{
    return art->titleFace ? ttf_descent(art->titleFace) : BITFONT_DESCENT;
}

void art_draw_caption_text(Art* art, const char* text, int x, int y, Pix* target)
{
    if (!target || !target->pixels || !text)
        return;
    if (art->titleFace) {
        TtfEngine* engine = art_text_engine();
        engine->letter_spacing = 0;
        engine->space_extra = 0;
        ttf_draw_text(engine, text, x, y, art->titleColour, art->titleFace, target, 0,
                      art->titleAntialias);
    } else {
        char latin1[ART_TEXT_SIZE];
        bitfont_draw_text(art_bitmap_font(), art_bitmap_text(text, latin1), x, y, art->titleColour, target, 0);
    }
}

void art_link_action_text(const char* source, char* destination)
{
    // The destination must hold ART_TEXT_SIZE bytes and is left empty for a null or empty source.
    // "ART:DATA/arts/help.art:ALT:Open the help" becomes "ART:DATA/arts/help.art".
    destination[0] = 0;
    if (!source || !source[0])
        return;
    copy_limited(destination, source, ART_TEXT_SIZE);
    // The marker and one character after it take 6 characters, so a shorter text cannot have a
    // caption to cut off.
    if (strlen(destination) < 6)
        return;
    int p = caption_split(destination);
    if (p >= 0)
        destination[p] = 0;
}

// ---- Link selection ----------------------------------------------------------------

int art_first_visible_link(const Art* art)
{
    const LinksTable& table = art->linksTable;
    if (table.count == 0)
        return -1;
    // At the top of the article the first table entry is taken without looking at its position.
    if (art->scroll == 0)
        return 0;
    for (int i = 0; i < table.count; i++)
        if ((long long)table.entries[i].y - art->scroll >= 0)
            return i;
    return -1;
}

int art_last_visible_link(const Art* art)
{
    const LinksTable& table = art->linksTable;
    if (table.count == 0)
        return -1;
    int V = view_height(art);
    int result = -1;
    for (int i = 0; i < table.count; i++) {
        long long bottom = (long long)table.entries[i].y + table.entries[i].height - art->scroll;
        if (bottom >= 0 && bottom <= V)
            result = i;
    }
    // Runs after the left column's loop and overwrites its result, so a link in the right column
    // takes precedence.
    if (art->columns) {
        for (int i = 0; i < table.count; i++) {
            long long bottom = (long long)table.entries[i].y + table.entries[i].height +
                               art->rightColumnOffset;
            if (bottom >= 0 && bottom <= V)
                result = i;
        }
    }
    return result;
}

int art_link_id_at(const Art* art, int index)
{
    // Also catches the -1 that the two functions above return when they find no link.
    if (index < 0 || index >= art->linksTable.count)
        return -1;
    return art->linksTable.entries[index].linkId;
}

void art_hover_link_at(Art* art, int index)
{
    // A bad index keeps the present hover, whereas art_hover_link clears it for an unknown id.
    if (index < 0 || index >= art->linksTable.count)
        return;
    art_hover_link(art, art->linksTable.entries[index].linkId);
}
