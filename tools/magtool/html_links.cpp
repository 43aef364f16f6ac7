// magtool html: what each link target becomes in the site.
#include "tools/magtool/html.h"

#include "articles/art.h"
#include "fsys/mx_fsys.h"
#include "shell/magazine.h"
#include "tools/magtool/lint.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// Documents a browser runs as pages of their own: copied into the site they
// would run their scripts as the site's.
static bool is_active_document(const std::string& name)
{
    static const char* const kActive[] = {"html", "htm", "xhtml", "xht", "svg", "svgz", "xml", "xsl", "mht", "mhtml"};
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension;
    for (char c : name.substr(dot + 1))
        extension += (char)tolower((unsigned char)c);
    for (const char* active : kActive)
        if (extension == active)
            return true;
    return false;
}

// The file was a plain file when the link was checked; it is opened again
// by the issue-file rule (no wait on a FIFO, only a regular file), so
// whatever was put in its place meanwhile is not waited on or copied.
static bool copy_document(const HtmlSite& site, const std::string& name, const std::string& file)
{
    FILE* in = resource_fopen_path((site.issueDir + name).c_str());
    if (!in)
        return false;
    std::string bytes;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;)
        bytes.append(buffer, n);
    bool read = !ferror(in);
    fclose(in);
    return read && html_write_file(site.out + file, bytes);
}

HtmlLink html_classify_link(const HtmlSite& site, const std::string& page, const std::string& target,
                            const char* captionFace)
{
    HtmlLink link;
    std::string action(ART_TEXT_SIZE, '\0');
    art_link_action_text(target.substr(0, ART_TEXT_SIZE - 1).c_str(), &action[0]);
    action.resize(strlen(action.c_str()));
    if (action.size() < target.size() && target.compare(action.size(), 5, ":ALT:") == 0)
        link.caption = html_utf8_face(target.c_str() + action.size() + 5, captionFace);
    std::string kind = action.substr(0, 4);
    std::string argument = action.size() > 4 ? action.substr(4) : "";
    if (kind == "ART:") {
        if (lint_resource_exists(argument)) {
            link.article = argument;
            link.href = html_relative(page, html_page_name(argument));
        } else {
            link.problem = "ART: link to a missing article: " + argument;
        }
    } else if (kind == "EXE:") {
        // The reader's own rule: a plain file beside the issue, or an address.
        const char* refusal = magazine_shell_refusal(argument.c_str(), site.issueDir.c_str());
        if (refusal) {
            link.problem = "EXE: link the reader does not open: " + argument + " (" + refusal + ")";
        } else if (argument.find(':') != std::string::npos) {
            link.href = argument;
        } else if (is_active_document(argument)) {
            link.problem = "EXE: link to an active document, not copied into the site: " + argument;
        } else {
            std::string file = "files/" + argument;
            if (copy_document(site, argument, file))
                link.href = html_relative(page, file);
            else
                link.problem = "cannot copy " + argument + " into the site";
        }
    } else if (kind == "MSX:") {
        // The two music commands do what the panel's Silence and Playlist do.
        if (site.music && (argument == "+SILENCE" || argument == "+PLIST")) {
            link.action = argument == "+SILENCE" ? 13 : 14;
            link.href = "#";
        } else if (site.music) {
            std::string file = html_file_name(argument, ".ogg");
            link.audio = html_relative(page, file);
            link.href = link.audio;
        }
    } else if (kind != "PAN:") {
        link.problem = "link target without an action (ART:, PAN:, MSX: or EXE:): " + action;
    }
    return link;
}
