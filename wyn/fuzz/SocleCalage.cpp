// What the calibration readers use of the settings and the system beyond
// Socle.cpp: no settings, no backups, no editor.
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"

int gets_ini(const char*, const char*, const char*, const char*, char* buf, int taille)
{
    if (buf && taille > 0) buf[0] = 0;
    return -1;
}

char* DOS::Archive(const char*, char, int, int, int)
{
    static char vide[1] = {0};
    return vide;
}

int EditIniFile(const char*, const char*, int) { return 0; }

int mMessageBox(unsigned, const char*, const char*, ...) { return 0; }
