// magtool html: the web edition's own settings, DATA/configs/html.txt. The
// reader ignores the file. Lines are "KEY = VALUE"; "#" starts a comment.
//   lang = de                      the language of every page
//   lang DATA/arts/french.art = fr  the language of one article's page
#include "tools/magtool/html.h"

#include "tools/magtool/lint.h"

#include <cctype>
#include <sstream>

// Reads the web edition's language settings and answers which language a page has.
// html_parse_config turns the text into an HtmlConfig and returns the bad lines as a list, leaving
// the reporting to its callers. html_check_config also checks that the named articles exist, while
// html_read_config keeps the result in the site, where html_article_lang looks it up.
static std::string trimmed(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t\r"), end = text.find_last_not_of(" \t\r");
    return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

// A language tag as HTML takes it: letters, digits and "-", a letter first.
static bool is_language_tag(const std::string& tag)
{
    if (tag.empty() || tag.size() > 35 || !isalpha((unsigned char)tag[0]))
        return false;
    // The unsigned char matters: isalnum is undefined for negative values, which bytes above 127
    // can be as plain char.
    for (unsigned char c : tag)
        if (!isalnum(c) && c != '-')
            return false;
    return true;
}

std::vector<HtmlConfigProblem> html_parse_config(const std::string& text, HtmlConfig* config)
{
    std::vector<HtmlConfigProblem> problems;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        // Comments are cut before the line is split, so a '#' cannot be part of a value.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line = trimmed(line);
        if (line.empty())
            continue;
        size_t equals = line.find('=');
        // Without an equals sign, equals is npos and the key is the whole line; the test below
        // then reports it.
        std::string key = trimmed(line.substr(0, equals)), value = equals == std::string::npos ? "" : trimmed(line.substr(equals + 1));
        // "lang" must end the key or be followed by a space, so "language = de" is refused at its
        // fifth character.
        if (equals == std::string::npos || key.compare(0, 4, "lang") != 0 || (key.size() > 4 && key[4] != ' ')) {
            problems.push_back({number, "not a setting of the web edition (lang = TAG, or lang ARTICLE = TAG): " + line});
            continue;
        }
        if (!is_language_tag(value)) {
            problems.push_back({number, "not a language tag (such as en, de or pt-BR): " + value});
            continue;
        }
        std::string article = trimmed(key.substr(4));
        if (article.empty()) {
            config->lang = value;
        } else {
            // Keyed by page name, so "lang DATA/arts/french.art = fr" is stored under
            // "arts/french.html". A later line for the same page replaces the earlier one, while
            // named keeps both.
            config->langs[html_page_name(article)] = value;
            // The problem type is borrowed here as a pair: message holds the article's name, not
            // an error.
            config->named.push_back({number, article});
        }
    }
    return problems;
}

void html_check_config(const char* name)
{
    std::string text;
    // The settings are optional: an issue without the file gets no report.
    if (!lint_resource_exists(name) || !lint_read_resource(name, &text))
        return;
    HtmlConfig config;
    for (const HtmlConfigProblem& problem : html_parse_config(text, &config))
        lint_problem(name, problem.line, problem.message);
    for (const HtmlConfigProblem& article : config.named)
        if (!lint_resource_exists(article.message))
            lint_problem(name, article.line, "lang of an article the issue does not hold: " + article.message);
}

void html_read_config(HtmlSite* site)
{
    static const char kName[] = "DATA/configs/html.txt";
    std::string text;
    if (!lint_resource_exists(kName) || !lint_read_resource(kName, &text))
        return;
    for (const HtmlConfigProblem& problem : html_parse_config(text, &site->config))
        lint_problem(kName, problem.line, problem.message);
    site->lang = site->config.lang;
}

std::string html_article_lang(const HtmlSite& site, const std::string& article)
{
    // The name goes through the same conversion as when it was stored, so different spellings of
    // one article meet at one key. Articles without a line of their own get the general language.
    auto found = site.config.langs.find(html_page_name(article));
    return found != site.config.langs.end() ? found->second : site.config.lang;
}
