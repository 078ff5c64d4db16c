// A program that only resolves its root: its host path on the first line.
#include <cstdio>

#include "platform/sys/paths.h"

int main()
{
    std::printf("%s\n", sys::rootHostPath().c_str());
    return 0;
}
