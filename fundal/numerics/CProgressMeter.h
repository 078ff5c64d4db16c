// CProgressMeter: the progress callback of long computations (the matrix
// inversions and products). Progressfunc is called on the caller's thread
// with the step (or row) about to start; a negative answer stops the
// computation, an exception ends it with status 2.
#pragma once

#include "fundal/api.h"

class FUNDAL_API CProgressMeter {
public:
    CProgressMeter() : m_nValeur(0) {}
    CProgressMeter(const CProgressMeter&) = default;
    CProgressMeter& operator=(const CProgressMeter&) = default;

    // The base answer: step itself (never stops).
    virtual int Progressfunc(int step);

    int m_nValeur;  // free for the caller's use
};
