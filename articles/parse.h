// The article parser: one .art file in the markup into an Art.
#pragma once

struct Art;

// Fills an Art reset by art_load with the lines, pictures, rules, links, title
// and settings of the article named. Every markup error is a fatal stop (unit "parse").
void parse_article(Art* art, const char* name);
