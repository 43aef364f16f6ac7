// What `magtool art` and `magtool shot` share: the issue directory opened the
// way the reader opens it, the text engine with the faces of fonts.txt, and
// an article loaded with a view attached.
#pragma once

#include "articles/art.h"
#include "gfx/gfx.h"
#include "tools/magtool/magtool_issue.h"

struct BitFont;
struct TtfEngine;

struct ArtEnv {
    TtfEngine* engine;
    BitFont* font;      // null when the issue has no DATA/fonts/fixed.fnt
    Art* art;
    Pix view;
    OpenIssue issue;
};

// Enters the issue and opens it as the options say (a folder that is no
// issue prints why and exits 1), starts the text engine with the faces of
// DATA/configs/fonts.txt (none when it is missing), loads the article (fatal
// stops print the parser's message and exit 1) and attaches a 640 x
// viewHeight view.
void art_env_open(ArtEnv* env, const IssueOptions& options, const char* article, int viewHeight);
void art_env_close(ArtEnv* env);

// Reads a decimal option value of at least minimum (and at most 100000);
// 0 on a malformed one.
int art_env_parse_int(const char* text, int minimum, int* value);
