#include "articles/art_tags.h"

const ArtTagInfo kArtTags[] = {
    {"TITLE#>", "<#TITLE#>text<#END#>",
     "The article's title, shown in the panel's caption box while no link is under the pointer, in the colour, "
     "face and size in effect at the tag. The text runs to the first <#END#> on the same line.",
     "<#TITLE#>Issue five: the editorial<#END#>"},
    {"AUTHOR#>", "<#AUTHOR#>text<#END#>", "The author, read by the search (a: queries); not shown.",
     "<#AUTHOR#>Jane Doe<#END#>"},
    {"KEYWORDS#>", "<#KEYWORDS#>text<#END#>", "Keywords for the search (k: queries); not shown.",
     "<#KEYWORDS#>music tracker xm<#END#>"},
    {"FACENAME:", "<#FACENAME:name#>",
     "Selects the face: :FIXED is the 8x16 bitmap font (the default), any other name a line of "
     "DATA/configs/fonts.txt (letter case ignored), optionally followed by :MSK:hex (the grey-level mapping).",
     "<#FACENAME:DATA/fonts/DejaVuSans.ttf#>TrueType text"},
    {"SIZE:", "<#SIZE:w:h#>",
     "Character width and height in points at 96 dpi for TrueType faces, each at least 2. The height is also the "
     "clickable height of TrueType link text.",
     "<#SIZE:14:14#>larger text"},
    {"BOLD#>", "<#BOLD#>", "Bold on (TrueType faces).", "<#BOLD#>bold<#NBOLD#> plain"},
    {"NBOLD#>", "<#NBOLD#>", "Bold off.", "<#BOLD#>bold<#NBOLD#> plain"},
    {"ITALIC#>", "<#ITALIC#>", "Italic on (TrueType faces).", "<#ITALIC#>italic<#NITALIC#> plain"},
    {"NITALIC#>", "<#NITALIC#>", "Italic off.", "<#ITALIC#>italic<#NITALIC#> plain"},
    {"UNDERLINE#>", "<#UNDERLINE#>", "Underline on (TrueType faces).", "<#UNDERLINE#>underlined<#NUNDERLINE#>"},
    {"NUNDERLINE#>", "<#NUNDERLINE#>", "Underline off.", "<#UNDERLINE#>underlined<#NUNDERLINE#>"},
    {"COLOR:", "<#COLOR:rrggbb#>",
     "Colour of the text, rules and title that follow, hexadecimal 0xRRGGBB; leading zeros may be left out "
     "(FF00 is green). Default FFFFFF.",
     "<#COLOR:FFC040#>amber text"},
    {"AA_ON", "<#AA_ON#>", "Antialiased TrueType text (the default).", "<#AA_OFF#>sharp<#AA_ON#> smooth"},
    {"AA_OFF", "<#AA_OFF#>", "TrueType text without antialiasing.", "<#AA_OFF#>sharp<#AA_ON#> smooth"},
    {"HLINE#>", "<#HLINE#>",
     "A horizontal rule in the current colour from x 0 to the justification limit, 4 pixels below the line; the "
     "rest of the source line starts a new line below it.",
     "Chapter one<#HLINE#>"},
    {"GOTO:", "<#GOTO:x:y#>",
     "Moves the pen. A value starting with + or - is relative (x to the pen, y to the top of the line), "
     "otherwise absolute. A relative x with y 0 moves only sideways within the line.",
     "Name<#GOTO:+40:0#>Value"},
    {"FLINE:", "<#FLINE:x1:x2:y1:y2#>",
     "A 1-pixel line in the current colour from (x1, y1) to (x2, y2); + or - values are relative to the pen's x "
     "and the top of the line. The pen does not move.",
     "<#FLINE:0:+200:+8:+8#>"},
    {"PICTURE:", "<#PICTURE:name#>",
     "Places a picture (a DATA/... name: .png, .jpg, .bmp or .gif) with its top-left corner at the pen. It takes "
     "no line height and the pen does not move.",
     "<#PICTURE:DATA/pics/logo.png#>"},
    {"PICLINK:", "<#PICLINK:name:target#> or <#PICLINK:name:hover:target#>",
     "A picture that is a link, placed like PICTURE; the hover picture (same size) shows while the pointer is "
     "on it. A target with a prefix (ART:, PAN:, ...) needs the three-field form.",
     "<#PICLINK:DATA/pics/logo.png:DATA/pics/logo_hi.png:ART:DATA/arts/help.art#>"},
    {"LINK:", "<#LINK:target#>",
     "The text up to ENDL (it may span lines) links to the target: ART:article, PAN:panel number, MSX:tune (or "
     "+SILENCE, +PLIST) or EXE:file, optionally followed by :ALT:caption, which the caption box shows while the "
     "pointer is on the link. Links with the same target light up together.",
     "<#LINK:ART:DATA/arts/help.art:ALT:Open the help#>Help<#ENDL#>"},
    {"ENDL#>", "<#ENDL#>", "Ends the link.", "<#LINK:MSX:+SILENCE#>Music off<#ENDL#>"},
    {"JUSTIFY1#>", "<#JUSTIFY1#>", "Justified lines, stretched by widening their spaces up to the limit.",
     "<#JUSTIFY1#>A justified line of words"},
    {"JUSTIFY2#>", "<#JUSTIFY2#>", "Justified lines, stretched by widening the gaps between characters.",
     "<#JUSTIFY2#>Spread out"},
    {"ENDJ#>", "<#ENDJ#>", "No justification (the default).", "<#ENDJ#>ragged right"},
    {"JLIMIT:", "<#JLIMIT:n#>",
     "The x at which justified lines end and the length of HLINE rules, at least 2. Default 320.",
     "<#JLIMIT:560#>"},
    {"COLUMNS#>", "<#COLUMNS#>", "The whole article is shown in two columns.", "<#COLUMNS#>"},
    {"SCROLL:", "<#SCROLL:a:b:c:d#>",
     "The article's scroll switches, each 0 or 1: a line scrolling, b page scrolling of one-column articles, c "
     "two-column page keys move one column, d they move two columns. Default 1:1:1:1.",
     "<#SCROLL:1:1:0:1#>"},
};

const int kArtTagCount = (int)(sizeof kArtTags / sizeof kArtTags[0]);
