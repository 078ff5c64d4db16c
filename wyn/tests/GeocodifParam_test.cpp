// The geocodification parameters' record: written and read against a
// record Python formats, the scale's computed values and the checks of
// stored values.
#include <gtest/gtest.h>

#include <string>

#include "wyn/geocodif/Parametres.h"
#include "wyn/tests/Python.h"

TEST(GeocodifParam, RecordRoundTripsAgainstPython)
{
    // Python formats the record of the given values with the format of
    // the record; read, then written again, it comes back the same.
    const std::string attendu = python(
        "import sys\n"
        "v = ('TABL0021.WAU', ' 3 : SYMTOPO:Symboles', ' 4 : LIGTOPO', 6, 0, 1, '0.75000', '0.10000', 'PTS', "
        "'VIS-1', 'C_I', 'FIN', 1, 0, 1, 'D:\\\\P\\\\$C', 'E:\\\\Plans\\\\Rue')\n"
        "print('WT=%s;WS=%s;WL=%s;Ec=%d;cH=%d;cT=%d;sH=%s;sT=%s;zS=%s;zP=%s;zC=%s;zD=%s;tD=%d;cN=%d;cA=%d;"
        "DCI=%s;DCF=%s' % v, end='')\n",
        ".");
    CDialParamCodif p;
    p.ChaineVersParam(attendu.c_str());
    EXPECT_EQ(p.ParamVersChaine(), attendu);
    EXPECT_EQ(p.DCI, "D:\\P\\$C");
    // The defaults.
    CDialParamCodif d;
    EXPECT_EQ(d.ParamVersChaine(), "WT=TABL0020.WAU;WS=;WL=;Ec=2;cH=1;cT=1;sH=;sT=;zS=SEMI;zP=POLYGO;zC=CI;zD=DES;"
                                   "tD=2;cN=1;cA=0;DCI=$C;DCF=");
}

TEST(GeocodifParam, UnknownAndMissingKeysAndCheckedValues)
{
    CDialParamCodif p;
    p.sH = "0.30000";
    p.sT = "0.02000";
    // Unknown keys are skipped, missing ones keep their values; a zone
    // name is upper-cased; one with a blank, a dot or 30 characters keeps
    // the field's value.
    p.ChaineVersParam("XX=1;zS=semi2;zP=A B;zC=..;zD=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123;Ec=x;tD=1");
    EXPECT_EQ(p.zS, "SEMI2");
    EXPECT_EQ(p.zP, "POLYGO");
    EXPECT_EQ(p.zC, "CI");
    EXPECT_EQ(p.zD, "DES");
    EXPECT_EQ(p.Ec, 2);
    EXPECT_EQ(p.tD, 1);
    EXPECT_EQ(p.sH, "0.30000");
    // A height or a tolerance that is not a positive number is computed
    // from the scale, whatever the checks.
    p.ChaineVersParam("Ec=4;cH=0;cT=0;sH=0;sT=abc");
    EXPECT_EQ(p.sH, "1.00000");
    EXPECT_EQ(p.sT, "0.05000");
    EXPECT_EQ(p.cH, 1);
    EXPECT_EQ(p.cT, 1);
    // Ec = 4 (1/1000) with both checks: 1.00000 and 0.05000; a typed height
    // (check off) stays when the scale changes.
    CDialParamCodif q;
    q.Ec = 4;
    q.Calcule();
    EXPECT_EQ(q.sH, "1.00000");
    EXPECT_EQ(q.sT, "0.05000");
    q.sH = "2.50000";
    q.cH = 0;
    q.Ec = 3;
    q.Calcule();
    EXPECT_EQ(q.sH, "2.50000");
    EXPECT_EQ(q.sT, "0.02500");
    EXPECT_EQ(CDialParamCodif::ZoneValide("ab_c-1"), "AB_C-1");
    EXPECT_EQ(CDialParamCodif::ZoneValide("a$b"), "");
    EXPECT_EQ(CDialParamCodif::ZoneValide(std::string(29, 'z')), std::string(29, 'Z'));
}

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/geocodif/Pages.h"
#include "wyn/tests/GeocodifAides.h"

TEST(GeocodifParam, CodeTableOfTheSymbolAndLinePages)
{
    geotest::chantier({"TY=FF;No=S1;_X=1;_Y=2"}, {"TY=S;02=S1"});
    chtdef.m_NomCht = geotest::kCht;
    char local[300] = {};
    tavik_32(local, nullptr);
    std::string racine = local;
    if (!racine.empty() && racine.back() != '\\') racine += '\\';
    CDialParamCodif p;
    p.WS = " 3 : SYMTOPO";
    p.WL = " 4 : LIGTOPO";
    // Without its head file: nothing written.
    sys::deleteFile(racine + "INI\\Covadis-cod.def");
    EXPECT_EQ(codif_ecrit_cod(&p), 0);
    ASSERT_TRUE(sys::createDirectories(racine + "INI"));
    ASSERT_TRUE(sys::replaceFile(racine + "INI\\Covadis-cod.def", "[Entete]\r\nSuffixe_Debut_Ligne=D\r\n"));
    // Only WT's name makes the file's: it stays in the Covadis folder.
    p.WT = "..\\..\\TABL0020.WAU";
    ASSERT_EQ(codif_ecrit_cod(&p), 1);
    const std::string cod = racine + "Covadis\\TABL0020.WAU_03_04.cod";
    std::string t;
    ASSERT_TRUE(sys::readFile(cod, t));
    std::string attendu = "[Entete]\nSuffixe_Debut_Ligne=D\n[Definitions_Codes]\n";
    for (int v = 0; v < 3; ++v)
        attendu += "S00006_" + std::to_string(v) + ";" + (v < 2 ? "16" : "23") +
                   ";Borne, limite;0;tcpoint.bpt;11;2;0;;1BORNE;" + (v == 1 ? "9" : "1") + ";BATI;1;3;" +
                   (v < 2 ? "0.000;0.000;0.000" : "1") + "\n";
    const char* codes[5] = {"16", "16", "23", "24", "26"};
    for (int v = 0; v < 5; ++v)
        attendu += "S00007_" + std::to_string(v) + ";" + codes[v] + ";;0;tcpoint.bpt;11;2;0;;" +
                   (v < 3 ? "1" : "2") + "REGARD;" + (v == 1 ? "9" : "1") + ";VOIRIE;1;3;" +
                   (v < 2 ? "0.000;0.000;0.000" : "1") + "\n";
    for (const char* l : {"L00003%c#;41;Bordure;0;tcpoint.bpt;19;2;0;;;BORDURE;0;VOIRIE;1;3;1\n",
                          "L00005%c#;41;Mur;0;tcpoint.bpt;19;2;0;;;SMUR;0;BATI;1;3;1\n"})
        for (const char c : std::string("@ABCDEFG")) {
            char ligne[200];
            std::snprintf(ligne, sizeof ligne, l, c);
            attendu += ligne;
        }
    EXPECT_EQ(t, attendu);
    // Each row kind's field count, read by Python's csv on ";".
    EXPECT_EQ(python("import csv, sys, collections\n"
                     "n = collections.Counter()\n"
                     "for r in csv.reader(open(sys.argv[1], encoding='cp1252'), delimiter=';'):\n"
                     "    if r and r[0][:2] in ('S0', 'L0'):\n"
                     "        n['%s%d' % (r[0][0], len(r))] += 1\n"
                     "print(sorted(n.items()), end='')\n",
                     cod),
              "[('L16', 16), ('S15', 4), ('S17', 4)]");
    codif_jeu_oublie();
    chtdef.m_NomCht.clear();
}
