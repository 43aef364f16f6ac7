// magtool html: what each link target becomes in the site.
#include "tools/magtool/html.h"

#include "articles/art.h"
#include "tools/magtool/lint.h"

#include <cstring>
#include <sys/stat.h>

static bool starts_with(const std::string& text, const char* head)
{
    return text.compare(0, strlen(head), head) == 0;
}

// The reader opens only a document that ships beside its archive: a plain
// name, no folder, no way up.
static bool plain_document(const HtmlSite& site, const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name[0] == '-')
        return false;
    struct stat st;
    return stat((site.issueDir + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

static bool copy_document(const HtmlSite& site, const std::string& name, const std::string& file)
{
    return html_write_file(site.out + file, html_read_file(site.issueDir + name));
}

HtmlLink html_classify_link(const HtmlSite& site, const std::string& page, const std::string& target,
                            const char* captionFace)
{
    HtmlLink link;
    std::string action(ART_TEXT_SIZE, '\0');
    link_action_text(target.substr(0, ART_TEXT_SIZE - 1).c_str(), &action[0]);
    action.resize(strlen(action.c_str()));
    if (action.size() < target.size() && target.compare(action.size(), 5, ":ALT:") == 0)
        link.caption = html_utf8_face(target.c_str() + action.size() + 5, captionFace);
    std::string kind = action.substr(0, 4);
    std::string argument = action.size() > 4 ? action.substr(4) : "";
    bool address = starts_with(argument, "http://") || starts_with(argument, "https://") ||
                   starts_with(argument, "mailto:");
    if (kind == "ART:") {
        if (lint_resource_exists(argument)) {
            link.article = argument;
            link.href = html_relative(page, html_page_name(argument));
        } else {
            link.problem = "ART: link to a missing article: " + argument;
        }
    } else if (kind == "EXE:") {
        if (address) {
            link.href = argument;
        } else if (plain_document(site, argument)) {
            std::string file = "files/" + argument;
            if (copy_document(site, argument, file))
                link.href = html_relative(page, file);
            else
                link.problem = "cannot copy " + argument + " into the site";
        } else {
            link.problem = "EXE: link to a document that is not beside data.rs: " + argument;
        }
    } else if (kind == "MSX:") {
        if (site.music && argument != "+SILENCE" && argument != "+PLIST") {
            std::string file = html_file_name(argument, ".ogg");
            link.audio = html_relative(page, file);
            link.href = link.audio;
        }
    } else if (starts_with(action, "http://") || starts_with(action, "https://") || starts_with(action, "mailto:")) {
        link.href = action;
    } else if (kind != "PAN:") {
        link.problem = "link target without an action (ART:, PAN:, MSX: or EXE:): " + action;
    }
    return link;
}
