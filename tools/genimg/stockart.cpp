/*
 * Computes two pictures from arithmetic alone, without input files. The plasma is a fixed-seed
 * height field that is cropped, ranked and coloured; the cursor is a filled wedge that then gets a
 * dark rim. The two functions share no state.
 */
#include "stockart.h"

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

// Diamond-square fractal plasma, equalised so every threshold 0..255 dissolves
// an equal share of the screen.
Indexed plasma_map()
{
    const int n = 1024;
    std::vector<float> h((n + 1) * (n + 1), 0);
    std::mt19937 rng(1638);
    std::uniform_real_distribution<float> u(-1, 1);
    auto at = [&](int x, int y) -> float& { return h[size_t(y) * (n + 1) + x]; };
    float amp = 1;
    // Each pass sets the centres of the squares first, then the edge midpoints, which read those
    // centres. The random offset shrinks to 0.55 of the last one, so finer detail is also weaker.
    for (int step = n; step > 1; step /= 2, amp *= 0.55f) {
        int half = step / 2;
        for (int y = half; y < n; y += step)
            for (int x = half; x < n; x += step)
                at(x, y) = (at(x - half, y - half) + at(x + half, y - half) + at(x - half, y + half) +
                            at(x + half, y + half)) / 4 + u(rng) * amp;
        // Alternate rows start at a different x, so only points not yet set are visited: with half
        // = 512, rows 0 and 1024 start at 512 and row 512 at 0. Border points average three
        // neighbours.
        for (int y = 0; y <= n; y += half)
            for (int x = (y / half) % 2 ? 0 : half; x <= n; x += step) {
                float sum = 0;
                int count = 0;
                if (x >= half) { sum += at(x - half, y); count++; }
                if (x + half <= n) { sum += at(x + half, y); count++; }
                if (y >= half) { sum += at(x, y - half); count++; }
                if (y + half <= n) { sum += at(x, y + half); count++; }
                at(x, y) = sum / float(count) + u(rng) * amp;
            }
    }
    std::vector<std::pair<float, int>> order;
    order.reserve(640 * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            order.push_back({at(x, y), y * 640 + x});
    std::sort(order.begin(), order.end());
    Indexed plasma;
    plasma.width = 640;
    plasma.height = 480;
    plasma.indexes.resize(640 * 480);
    // The index comes from a pixel's rank, not its height: 307200 pixels give 1200 per index, so
    // rank 1199 gets 0 and rank 1200 gets 1.
    for (size_t i = 0; i < order.size(); i++)
        plasma.indexes[size_t(order[i].second)] = uint8_t(i * 256 / order.size());
    for (int i = 0; i < 256; i++) {
        uint32_t c = mix(mix(0x000020, 0xC03080, float(i) / 128), 0xFFE060, float(i - 128) / 128);
        plasma.palette[i * 3] = uint8_t(c >> 16);
        plasma.palette[i * 3 + 1] = uint8_t(c >> 8);
        plasma.palette[i * 3 + 2] = uint8_t(c);
    }
    return plasma;
}

Canvas cursor_arrow()
{
    Canvas cursor = canvas_make(12, 19, 0);
    for (int y = 0; y < 17; y++)
        for (int x = 0; x <= std::min(y, 11); x++) {
            bool inside = x <= y * 0.62f + 0.5f;
            if (y == 16 && x > 4) inside = false;
            if (inside)
                canvas_put(cursor, x, y, 0xFFFFFF);
        }
    // The rim goes into a copy while neighbours are read from the unchanged cursor. Drawn in
    // place, new rim pixels would count as neighbours and the rim would spread.
    Canvas outline = cursor;
    for (int y = 0; y < 19; y++)
        for (int x = 0; x < 12; x++)
            if (!canvas_get(cursor, x, y) &&
                (canvas_get(cursor, x - 1, y) || canvas_get(cursor, x + 1, y) ||
                 canvas_get(cursor, x, y - 1) || canvas_get(cursor, x, y + 1)))
                canvas_put(outline, x, y, 0x101010);
    return outline;
}
