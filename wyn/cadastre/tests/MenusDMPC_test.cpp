// The DMPC dialog's functions and input menus in the console host with the
// test plug-in, driven by ui::Driver: the entries of the symbol table, the
// commands they send, the pairing of tie points, the orientation of
// party-wall symbols against shapely.
#include <string>

#include <gtest/gtest.h>

#include "wyn/cadastre/DialDMPC.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"
