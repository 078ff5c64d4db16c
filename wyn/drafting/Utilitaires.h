// Drafting utilities shared by the plug-in's subsystems: the warning box
// and the line break.
#pragma once

// A warning box (exclamation icon, OK) with the text and, when given,
// " : ", a line feed and the detail; 1 whatever the answer.
int ut_alerte(const char* texte, const char* detail);
// One line feed through the current print routine; 0.
int ut_saut_ligne();
