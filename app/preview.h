// The live preview: `orvane --preview ARTICLE [ISSUE]` opens the reader on
// one article of the DATA tree, without launcher or covers, and
// loads the article again (at the page shown) whenever a file of the tree
// changes. A markup error does not end the reader: its message is the page.
#pragma once

#include <string>

struct Art;

// Runs the preview in the issue folder (the working directory); the exit status.
int preview_main(const char* article);

// The named article in a new Art; when its load stops, the Art is a page
// that shows the stop's message (and stop, when given, gets the text the
// stop would have printed). Every lock, glyph set and picture of the partial
// article is released first.
Art* preview_load(const char* name, std::string* stop = nullptr);

// Watches every folder of a tree for files written, moved, made or removed.
struct PreviewWatch {
    int fd;   // -1 when the tree cannot be watched
};
void preview_watch_open(PreviewWatch* watch, const char* root);
// 1 when anything changed since the last call (all waiting events are read).
int preview_watch_changed(PreviewWatch* watch);
void preview_watch_close(PreviewWatch* watch);
