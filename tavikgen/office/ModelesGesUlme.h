// The dialog templates of the office-management window (145), its pages
// and search dialog, and the choice of what to draw, served through
// tavikgenTemplate.
#pragma once

#include "platform/ui/Dialog.h"

bool gesulmeTemplate(int id, ui::DialogTemplate& out);
