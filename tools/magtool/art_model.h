// The laid-out article as the tools walk it: its lists oldest first, and the
// names behind the model's face pointers.
#pragma once

#include "articles/art.h"

#include <vector>

// The items of a newest-first list, oldest first (the order they were made).
template <class T>
std::vector<const T*> art_oldest_first(const T* head)
{
    std::vector<const T*> items;
    for (; head; head = head->next)
        items.push_back(head);
    return std::vector<const T*>(items.rbegin(), items.rend());
}

// The font-cache name of a prepared face; null for the bitmap font (a null
// face) and for a face the cache does not hold.
inline const char* art_model_face_name(const Art* art, const GlyphSet* face)
{
    for (const FontCacheEntry* e = art->fontCache; face && e; e = e->next)
        if (e->glyphs == face)
            return e->faceName;
    return nullptr;
}
