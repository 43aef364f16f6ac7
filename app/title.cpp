/*
 * Builds the window title from the current article and the issue's name and hands it to SDL and X
 * only when it differs from the last one. title_update asks the magazine for the article, while
 * title_show_issue uses the issue's name alone; both end in show, which remembers the title.
 */
#include "app/title.h"

#include "app/setup_dialog.h"
#include "articles/art.h"
#include "platform/sdl.h"
#include "platform/xwindow.h"
#include "shell/magazine.h"

#include <cstdlib>
#include <cstring>


void title_choose_class()
{
    // The final 0 keeps a value that is already in the environment.
    setenv("SDL_VIDEO_X11_WMCLASS", "orvane", 0);
}

std::string title_issue_name()
{
    for (int i = 0; i < setupDialogResources.dialogCount; i++)
        if (!strcmp(setupDialogResources.dialogs[i].name, "DIALOG_1"))
            return setupDialogResources.dialogs[i].caption;
    return "Orvane";
}

static std::string utf8_of_latin1(const char* text)
{
    std::string out;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (*p < 0x80) {
            out += (char)*p;
        } else {
            // Every Latin-1 character from 0x80 up becomes two bytes: 0xE9 gives 0xC3 and 0xA9.
            out += (char)(0xC0 | (*p >> 6));
            out += (char)(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

std::string title_text(const char* articleTitle, const char* articleName, const std::string& issue)
{
    std::string article;
    if (articleTitle && *articleTitle) {
        article = utf8_of_latin1(articleTitle);
    } else if (articleName && *articleName) {
        // Only the part after the last slash is used, so "texts/intro.txt" appears as "intro.txt".
        const char* slash = strrchr(articleName, '/');
        article = utf8_of_latin1(slash ? slash + 1 : articleName);
    }
    // Control characters have no place in a title bar.
    for (char& c : article)
        if ((unsigned char)c < 0x20)
            c = ' ';
    return article.empty() ? issue : article + " \xE2\x80\x94 " + issue;
}

static void show(const std::string& text)
{
    // Starts empty, so an empty first title is taken as already shown.
    static std::string shown;
    if (text == shown)
        return;
    shown = text;
    // SDL's own call for other video drivers; under X the UTF-8 title.
    sdl().SDL_WM_SetCaption(text.c_str(), nullptr);
    xwindow_set_title(text.c_str());
}

static const std::string& issue_name()
{
    // Looked up on first use and then kept for the life of the process, which is why a reference
    // can be returned.
    static std::string issue;
    if (issue.empty())
        issue = title_issue_name();
    return issue;
}

void title_update()
{
    const Art* art = magazine_current_article();
    show(title_text(art ? art->title : nullptr, magazine_current_article_name(), issue_name()));
}

void title_show_issue()
{
    show(issue_name());
}
