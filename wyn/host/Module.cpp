// The plug-in's entry point: the host's application messages.
#include "wyn/host/Wyn.h"

// Always 0, whatever happens in the steps.
WYN_C int acrxEntryPoint(int message, void* packet) { return wyn_entree(message, packet); }
