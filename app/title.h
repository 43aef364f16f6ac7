// The reader window's title and class: "ARTICLE — ISSUE" (the shown
// article's TITLE and the issue's name), and the class "orvane" that desktops
// group the window under with its desktop entry.
#pragma once

#include <string>

// Before the first window opens (the launcher's too): the window class,
// unless the environment chose one.
void title_choose_class();
// The issue's name: the launcher's caption (in the preview too).
std::string title_issue_name();
// "ARTICLE — ISSUE" in UTF-8 for an article TITLE in Latin-1 (or, without
// one, its file name); the issue's name alone without an article.
std::string title_text(const char* articleTitle, const char* articleName, const std::string& issue);
// Sets the window title when the article shown has changed since the last call.
void title_update();
// The issue's name alone, while the magazine is still loading (its state is
// not read).
void title_show_issue();
