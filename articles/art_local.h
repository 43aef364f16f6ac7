// Internals shared by the article units (model and view), not for callers.
#pragma once

struct Art;

// Releases the view's line index; the next view step builds it again.
void art_view_forget(Art* art);

struct LinkTarget;

// The link target with this id, or null; one look-up in the Art's link index.
const LinkTarget* art_link_target(Art* art, int linkId);
