// The chantier outlines kept by a box: which objects touch it, and the text
// that keeps only those.
#include <gtest/gtest.h>

#include <string>

#include "tavikgen/office/FiltreObjets.h"

namespace {

const long kBoite[4] = {0, 0, 100, 100};

struct Cas {
    const char* nom;
    const char* texte;
    int compte;
};

TEST(FilterMinMaxObj, TouchingObjectsCounted)
{
    const Cas cas[] = {
        {"point inside", "C,_TL_,0;50,50!}", 1},
        {"point on the upper corner", "C,_TL_,0;100,100!}", 1},
        {"outside", "C,_TL_,0;150,150!10,10!}", 0},
        // (50,-10) then (50,110): crosses from below to above.
        {"crossing below to above", "C,_TL_,0;50,-10!0,120!}", 1},
        // (-10,50) then (110,50): left to right only.
        {"left to right only", "C,_TL_,0;-10,50!120,0!}", 0},
        // (50,-10) (250,-10) (250,110): only the closing segment crosses.
        {"closing segment", "C,_TL_,0;50,-10!200,0!200,120!}", 1},
        {"one point, no closing", "C,_TL_,0;50,-10!}", 0},
        // Offsets from the first point, not from the previous one.
        {"offsets from the first", "C,_TL_,0;200,200!-150,-150!-160,-160!}", 1},
        {"two objects, one inside", "C,_TL_,0;500,500!}C,_TL_,0;10,10!}", 1},
        {"last object ends with the text", "C,_TL_,0;50,50!", 1},
        // A '}' at position 10 or less is not an end: the text is one
        // object, and a '!' that early is not a mark either.
        {"early marks", "AB;50,50!}C,_TL_,0;50,50!}", 0},
        {"short text", "X;5,5!}", 0},
        {"empty", "", 0},
        {"no points", "C,_TL_,0;}C,_TL_,0;}", 0},
    };
    for (const Cas& c : cas) {
        std::string t = c.texte;
        EXPECT_EQ(FilterMinMaxObj(t, kBoite, 0), c.compte) << c.nom;
        EXPECT_EQ(t, c.texte) << c.nom;
    }
}

TEST(FilterMinMaxObj, KeepLeavesOnlyTouchingObjects)
{
    std::string t = "C,_TL_,0;500,500!}P,_TL_,3;10,10!5,5!}L,_TL_,0;-10,50!120,0!}C,_TL_,1;50,50!";
    EXPECT_EQ(FilterMinMaxObj(t, kBoite, 1), 2);
    EXPECT_EQ(t, "P,_TL_,3;10,10!5,5!}C,_TL_,1;50,50!");
    std::string rien = "C,_TL_,0;500,500!}";
    EXPECT_EQ(FilterMinMaxObj(rien, kBoite, 1), 0);
    EXPECT_EQ(rien, "");
}

TEST(FilterMinMaxObj, NullBoxKeepsEverything)
{
    std::string t = "C,_TL_,0;500,500!}";
    EXPECT_EQ(FilterMinMaxObj(t, nullptr, 1), 1);
    EXPECT_EQ(t, "C,_TL_,0;500,500!}");
}

TEST(FilterMinMaxObj, HugeNumbersDoNotOverflow)
{
    std::string t = "C,_TL_,0;99999999999999999999999,-99999999999999999999!99999999999999999999,1!}";
    EXPECT_EQ(FilterMinMaxObj(t, kBoite, 0), 0);
}

}  // namespace
