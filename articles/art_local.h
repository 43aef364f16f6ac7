// Internals shared by the article units (model and view), not for callers.
#pragma once

struct Art;

// Releases the view's line index; the next view step builds it again.
void art_view_forget(Art* art);
