#include "NuParameters.h"

#include <iterator>

namespace
{
struct Row
{
    int model, a, b;
};

// Model 20 has two rows; the frame's parameter state tells them apart.
const Row kRows[] = {{11, 6, 5},  {12, 7, 5},  {13, 8, 5},  {14, 8, 6},  {17, 10, 7},
                     {18, 10, 8}, {20, 13, 7}, {20, 12, 8}, {22, 14, 8}, {24, 15, 9}};

constexpr int kFixedModel = 19;   // no row: fixed values
constexpr int kFixedA = 12;
constexpr int kFixedB = 7;

unsigned char Byte(int v) { return static_cast<unsigned char>(v & 0xFF); }
}

bool ChooseNuParameters(int model, int t4, int t5, NuParameters& p)
{
    if (model == kFixedModel)
    {
        p.b3 = Byte(kFixedA);
        p.b4 = Byte(kFixedB);
        p.sent = true;
        return true;
    }
    const Row* last = nullptr;
    for (const Row& r : kRows)
    {
        if (r.model != model)
            continue;
        last = &r;
        p.b4 = Byte(r.b);
        bool chosen = false;
        if (t4 == 0 && t5 == 0)
        {
            p.b3 = Byte(r.a);
            chosen = true;
        }
        else if (t4 == r.a)
        {
            if (t5 == 0)
            {
                p.b3 = Byte(r.a + 128);
                chosen = true;
            }
            else if (t5 == model)
            {
                p.b3 = Byte(r.a + 128);
                p.b4 = Byte(r.b + 128);
                chosen = true;
            }
        }
        else if (t4 == model)
        {
            p.b3 = Byte(r.b + 128);
            chosen = true;
        }
        if (chosen)
        {
            p.sent = true;
            return true;
        }
    }
    if (!p.sent)
        return false;
    // Nothing fits: the last command goes again, from the last row of this
    // model (or unchanged when the model has none).
    if (last)
    {
        p.b3 = Byte(t4 == last->a ? last->a + 128 : last->a);
        p.b4 = Byte(last->b);
    }
    return true;
}
