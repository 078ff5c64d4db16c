// The three tables walked: no BASIC row, no LISP row and no command row is
// left on the "not available" handler.
#include <gtest/gtest.h>

#include "platform/sys/encoding.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Commandes.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Lisp.h"

namespace {

TEST(RangsTables, NoRowIsLeftUnavailable)
{
    for (int i = 0; i < nb_b2c_foncs; ++i)
        EXPECT_NE(b2c_foncs[i].fonction, &b2c_non_disponible) << "BASIC " << b2c_foncs[i].nom;
    for (int i = 0; i < nb_lisp_foncs; ++i)
        EXPECT_NE(lisp_foncs[i].fonction, &lisp_non_disponible) << "LISP " << sys::fromUtf16(lisp_foncs[i].nom);
    for (int i = 0; i < nb_arx_cmdes; ++i)
        EXPECT_NE(arx_cmdes[i].fonction, &cmde_non_disponible) << "command " << sys::fromUtf16(arx_cmdes[i].nom);
}

}  // namespace
