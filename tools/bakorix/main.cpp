// Bakorix: replaces a shared database keeping a backup (Bakorix.h).
#include "tools/bakorix/Bakorix.h"

int main(int argc, char** argv)
{
    bakorix::CBakorixApp app;
    return app.InitInstance(argc, argv);
}
