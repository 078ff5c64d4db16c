#!/usr/bin/python3
# Writes EDIGEO exchange sets of a cadastral plan sheet as the land registry
# ships them: a header (.THF) naming the set and its files, the general
# (.GEN), geographic (SE.GEO), quality (.QAL), conceptual (.SCD) and
# dictionary (.DIC) files and the vector files S1, T1, T2, T3 (.VEC), each
# Windows-1252 text with CR LF, every field "NAME" + kind + format + length
# + ":" + value.
#
#   edigeo_jeu.py FOLDER SECTION DX [RELS [X0 Y0]]
#
# writes the set of section SECTION of commune 39300 "LONS-LE-SAUNIER",
# moved DX metres east, into FOLDER (set name "ED" + SECTION + "01", header
# "E000" + SECTION + "01.THF"). RELS is the reference system of SE.GEO
# ("LAMB93" by default; "-" writes no SE.GEO); X0 Y0 the sheet's south-west
# corner (898000 6620000 by default).
#
# The sheet: parcels 1 and 2 share an arc, parcel 3 is an enclave of 1;
# a building of two arcs with a courtyard (S1); labels of parcels 1 and 2
# through Z_1_2_2 and IS_S_REL_IWW; a boundary mark symbol and a street
# number (NUMVOIE) on nodes; an arrow (SYM_id=31) of parcel 2; a PNO of
# another kind; an arc without object; a LNK missing its searched field.
# The T files hold a line of another kind each.
import os
import sys

X0, Y0 = 898000.0, 6620000.0


def champ(nom, genre, fmt, valeur):
    return "%s%s%s%02d:%s" % (nom, genre, fmt, len(valeur.encode("cp1252")), valeur)


class Fichier:
    def __init__(self):
        self.l = ["BOMT"]

    def add(self, nom, genre, fmt, valeur):
        self.l.append(champ(nom, genre, fmt, valeur))

    def ecrit(self, chemin):
        with open(chemin, "wb") as f:
            f.write(("\r\n".join(self.l + ["EOMT"]) + "\r\n").encode("cp1252"))


class Vec(Fichier):
    # Text values preceded by their character set's field.
    textes_8859 = True

    def __init__(self, lon, dx):
        super().__init__()
        self.lon, self.dx = lon, dx

    def ref(self, kind, rid):
        return "%s;SeSD;%s;%s" % (self.lon, kind, rid)

    def pt(self, x, y):
        return "%+.2f;%+.2f;" % (X0 + self.dx + x, Y0 + y)

    def par(self, rid, pts):
        self.add("RTY", "S", "A", "PAR")
        self.add("RID", "S", "A", rid)
        self.add("SCP", "C", "P", "EXSP;SeSD;PGE;ID_S_PRI_ARC")
        self.add("TYP", "S", "N", "1")
        self.add("PTC", "S", "N", "%d" % len(pts))
        for x, y in pts:
            self.add("COR", "C", "C", self.pt(x, y))
        self.add("ATC", "S", "N", "0")
        self.add("QAC", "S", "N", "0")

    def pno(self, rid, x, y, genre="ID_S_PRI_NOD"):
        self.add("RTY", "S", "A", "PNO")
        self.add("RID", "S", "A", rid)
        self.add("SCP", "C", "P", "EXSP;SeSD;PGE;" + genre)
        self.add("TYP", "S", "N", "1")
        self.add("COR", "C", "C", self.pt(x, y))
        self.add("ATC", "S", "N", "0")
        self.add("QAC", "S", "N", "0")

    def pfe(self, rid, x, y):
        self.add("RTY", "S", "A", "PFE")
        self.add("RID", "S", "A", rid)
        self.add("SCP", "C", "P", "EXSP;SeSD;PGE;ID_S_PRI_FAC")
        self.add("CPR", "C", "C", self.pt(x, y))
        self.add("ATC", "S", "N", "0")
        self.add("QAC", "S", "N", "0")

    def fea(self, rid, objet, attributs):
        self.add("RTY", "S", "A", "FEA")
        self.add("RID", "S", "A", rid)
        self.add("SCP", "C", "P", "EXSP;SeSD;OBJ;" + objet)
        self.add("ATC", "S", "N", "%d" % len(attributs))
        for nom, valeur in attributs:
            self.add("ATP", "C", "P", "EXSP;SeSD;ATT;" + nom)
            if isinstance(valeur, tuple):  # a pointer to another attribute
                self.add("ATV", "C", "P", "EXSP;SeSD;ATT;" + valeur[0])
            elif isinstance(valeur, float):
                self.add("ATV", "S", "R", "%.2f" % valeur)
            else:
                if self.textes_8859 and nom.startswith(("TEX", "ID_S_ATT_TEX")):
                    self.l.append("TEXT 06:8859-1")
                self.add("ATV", "S", "A", valeur)
        self.add("QAC", "S", "N", "0")

    def lnk(self, rid, rel, cibles, avec_scp=True):
        self.add("RTY", "S", "A", "LNK")
        self.add("RID", "S", "A", rid)
        if avec_scp:
            genre = "ASS" if rel in ("IS_S_REL_IWW", "Z_1_2_2") else "RCO"
            self.add("SCP", "C", "P", "EXSP;SeSD;%s;%s" % (genre, rel))
        self.add("FTC", "S", "N", "%d" % len(cibles))
        for kind, cible in cibles:
            self.add("FTP", "C", "P", self.ref(kind, cible))
        self.add("ATC", "S", "N", "0")
        self.add("QAC", "S", "N", "0")


def ecrit_jeu(dossier, section, dx, rels="LAMB93", feuille=None, etendue=(310, 210)):
    # feuille(s1), when given, writes the S1 file's records in place of the
    # test sheet; etendue is the sheet's size in metres.
    os.makedirs(dossier, exist_ok=True)
    lon = "ED%s01" % section
    base = os.path.join(dossier, lon)

    thf = Fichier()
    thf.add("RTY", "S", "A", "GTS")
    thf.add("RID", "S", "A", "Support_1")
    thf.add("AUT", "S", "A", "DIRECTION GENERALE DES FINANCES PUBLIQUES")
    thf.add("ADR", "S", "A", "SERVICE DU CADASTRE")
    thf.add("LOC", "S", "N", "1")
    thf.add("VOC", "S", "N", "0")
    thf.add("SEC", "S", "N", "3")
    thf.add("RDI", "S", "A", "PLAN CADASTRAL INFORMATISE")
    thf.add("VER", "S", "A", "V 1")
    thf.add("VDA", "S", "D", "19920101")
    thf.add("TRL", "S", "T", "COMMUNE DE LONS-LE-SAUNIER SECTION %s, FEUILLE 1" % section)
    thf.add("EDN", "S", "N", "1")
    thf.add("TDA", "S", "D", "20240115")
    thf.add("INF", "S", "T", "")
    thf.add("RTY", "S", "A", "GTL")
    thf.add("RID", "S", "A", "Lot_1")
    thf.add("LON", "S", "A", lon)
    thf.add("INF", "S", "T", "LOT EXPORT")
    thf.add("GNN", "S", "A", "S1")
    thf.add("GNI", "S", "A", "GEN")
    thf.add("GON", "S", "A", "SE")
    thf.add("GOI", "S", "A", "GEO")
    thf.add("QAN", "S", "A", "S1")
    thf.add("QAI", "S", "A", "QAL")
    thf.add("DIN", "S", "A", "T0")
    thf.add("DII", "S", "A", "DIC")
    thf.add("SCN", "S", "A", "S1")
    thf.add("SCI", "S", "A", "SCD")
    thf.add("GDC", "S", "N", "4")
    for s in ("T1", "T2", "T3", "S1"):
        thf.add("GDN", "S", "A", s)
        thf.add("GDI", "S", "A", s)
    thf.ecrit(os.path.join(dossier, "E000%s01.THF" % section))

    gen = Fichier()
    gen.add("RTY", "S", "A", "DEG")
    gen.add("RID", "S", "A", "Donnees_Geographiques")
    gen.add("CM1", "C", "C", "%+.2f;%+.2f;" % (X0 + dx - 10, Y0 - 10))
    gen.add("CM2", "C", "C", "%+.2f;%+.2f;" % (X0 + dx + etendue[0], Y0 + etendue[1]))
    gen.add("STR", "S", "N", "2")
    gen.add("REG", "C", "P", "%s;SeSD;GEO;Coord_1" % lon)
    gen.ecrit(base + "S1.GEN")

    if rels != "-":
        geo = Fichier()
        geo.add("RTY", "S", "A", "GEO")
        geo.add("RID", "S", "A", "Coord_1")
        geo.add("RET", "S", "A", "1")
        geo.add("REL", "S", "A", rels)
        geo.ecrit(base + "SE.GEO")

    qal = Fichier()
    qal.add("RTY", "S", "A", "QUP")
    qal.add("RID", "S", "A", "Actualite_Objet_1")
    qal.add("ODA", "S", "D", "19920101")
    qal.add("UDA", "S", "D", "20240115")
    qal.add("UTY", "S", "A", "RVL")
    qal.add("ULO", "S", "A", "A")
    qal.add("UMO", "S", "A", "GRA")
    qal.ecrit(base + "S1.QAL")

    objets = [("COMMUNE_id", "ARE", ["IDU_id", "TEX2_id"]),
              ("SECTION_id", "ARE", ["IDU_id", "TEX_id"]),
              ("PARCELLE_id", "ARE", ["IDU_id", "SUPF_id", "TEX_id"]),
              ("BATIMENT_id", "ARE", ["DUR_id", "TEX_id"]),
              ("BORNE_id", "PCT", ["ORI_id"]),
              ("NUMVOIE_id", "PCT", ["TEX_id"]),
              ("SYMBLIM_id", "LIN", ["SYM_id"]),
              ("TRONFLUV_id", "LIN", ["TEX_id"]),
              ("TSURF_id", "LIN", ["SYM_id"]),
              ("ZONCOMMUNI_id", "LIN", ["TEX_id"]),
              ("ID_S_OBJ_Z_1_2_2", "PCT", ["ID_S_ATT_HEI_id", "ID_S_ATT_DI3_id", "ID_S_ATT_DI4_id",
                                            "ID_S_ATT_ATR_id", "ID_S_ATT_TEX_id"])]
    attributs = {"IDU_id": "T", "TEX_id": "T", "TEX2_id": "T", "SUPF_id": "N", "DUR_id": "T", "ORI_id": "R",
                 "SYM_id": "T", "ID_S_ATT_HEI_id": "R", "ID_S_ATT_DI3_id": "R", "ID_S_ATT_DI4_id": "R",
                 "ID_S_ATT_ATR_id": "P", "ID_S_ATT_TEX_id": "T"}
    dic = Fichier()
    for nom in [o[0] for o in objets] + list(attributs):
        dic.add("RTY", "S", "A", "DID" if nom in [o[0] for o in objets] else "DIA")
        dic.add("RID", "S", "A", "D_" + nom)
        lab = nom[:-3] if nom.endswith("_id") else nom
        dic.add("LAB", "S", "A", lab[9:] if lab.startswith("ID_S_ATT_") else lab)
        dic.add("TEX", "S", "T", nom)
        dic.add("DEF", "S", "T", nom)
        dic.add("ORI", "S", "T", "DGFIP")
        dic.add("CAT", "S", "A", "OBJ" if nom in [o[0] for o in objets] else "ATT")
    dic.ecrit(base + "T0.DIC")

    scd = Fichier()
    for nom, kind, atts in objets:
        scd.add("RTY", "S", "A", "OBJ")
        scd.add("RID", "S", "A", nom)
        scd.add("DIP", "C", "P", "EXSP;SeSD;DID;D_" + nom)
        scd.add("KND", "S", "A", kind)
        scd.add("AAC", "S", "N", "%d" % len(atts))
        for a in atts:
            scd.add("AAP", "C", "P", "EXSP;SeSD;ATT;" + a)
        scd.add("QAC", "S", "N", "0")
    for nom, fmt in attributs.items():
        scd.add("RTY", "S", "A", "ATT")
        scd.add("RID", "S", "A", nom)
        scd.add("DIP", "C", "P", "EXSP;SeSD;DIA;D_" + nom)
        scd.add("TYI", "S", "A", fmt)
        scd.add("UNI", "S", "A", "")
        scd.add("AVC", "S", "N", "0")
        scd.add("QAC", "S", "N", "0")
    for rel in ("ID_S_RCO_FAC_DRTE", "ID_S_RCO_FAC_GCHE", "ID_S_RCO_INI", "ID_S_RCO_FIN", "ID_S_RCO_CONT",
                "IS_S_REL_IWW", "Z_1_2_2"):
        scd.add("RTY", "S", "A", "REL" if rel.startswith(("IS_", "Z_")) else "RCO")
        scd.add("RID", "S", "A", rel)
        scd.add("KND", "S", "A", "ASS" if rel.startswith(("IS_", "Z_")) else "CMP")
        scd.add("QAC", "S", "N", "0")
    scd.ecrit(base + "S1.SCD")

    s1 = Vec(lon, dx)
    if feuille:
        feuille(s1)
        s1.ecrit(base + "S1.VEC")
        ecrit_t(lon, dx, base)
        return
    # Parcels: 1 (0,0)-(100,100) holding the enclave 3 (30,30)-(60,60); 2
    # (100,0)-(200,100) sharing arc A_s with 1.
    s1.par("A_1", [(100, 100), (0, 100), (0, 0), (100, 0)])
    s1.par("A_s", [(100, 0), (100, 100)])
    s1.par("A_2", [(100, 100), (200, 100), (200, 0), (100, 0)])
    s1.par("A_3", [(30, 30), (60, 30), (60, 60), (30, 60), (30, 30)])
    # Building with a courtyard: outline of two arcs, and the courtyard.
    s1.par("B_1", [(210, 10), (290, 10), (290, 90)])
    s1.par("B_2", [(290, 90), (210, 90), (210, 10)])
    s1.par("B_3", [(230, 30), (270, 30), (270, 70), (230, 70), (230, 30)])
    # The arrow of parcel 2: three points, from its label's side.
    s1.par("F_1", [(150, 47), (150, 53), (150, 30)])
    # An arc that no object owns.
    s1.par("A_x", [(250, 150), (260, 160)])
    for rid, x, y in (("F_p1", 50, 80), ("F_p2", 150, 80), ("F_p3", 45, 45), ("F_b", 220, 50)):
        s1.pfe(rid, x, y)
    s1.pno("N_1", 0, 0)
    s1.pno("N_2", 100, 0)
    s1.pno("N_l1", 10, 70)
    s1.pno("N_l2", 150, 50)
    s1.pno("N_b", 200, 100)
    s1.pno("N_v", 120, 95)
    s1.pno("N_o", 5, 5, "ID_S_PRI_AUTRE")
    s1.fea("O_com", "COMMUNE_id", [("IDU_id", "300"), ("TEX2_id", "LONS-LE-SAUNIER")])
    s1.fea("O_sec", "SECTION_id", [("IDU_id", "000" + section), ("TEX_id", section)])
    s1.fea("O_p1", "PARCELLE_id", [("IDU_id", "000%s0001" % section), ("SUPF_id", "9100"), ("TEX_id", "1")])
    s1.fea("O_p2", "PARCELLE_id", [("IDU_id", "000%s0002" % section), ("SUPF_id", "10000"), ("TEX_id", "2")])
    s1.fea("O_p3", "PARCELLE_id", [("IDU_id", "000%s0003" % section), ("SUPF_id", "900"), ("TEX_id", "3")])
    s1.fea("O_b", "BATIMENT_id", [("DUR_id", "01"), ("TEX_id", "")])
    s1.fea("O_bo", "BORNE_id", [("ORI_id", 30.0)])
    s1.fea("O_v", "NUMVOIE_id", [("TEX_id", "12")])
    s1.fea("O_f", "SYMBLIM_id", [("SYM_id", "31")])
    # Labels: height 2, direction (1, 0) and (0, 1).
    s1.fea("T_1", "ID_S_OBJ_Z_1_2_2", [("ID_S_ATT_HEI_id", 2.0), ("ID_S_ATT_DI3_id", 1.0),
                                       ("ID_S_ATT_DI4_id", 0.0), ("ID_S_ATT_ATR_id", ("TEX_id",)),
                                       ("ID_S_ATT_TEX_id", "1")])
    s1.fea("T_2", "ID_S_OBJ_Z_1_2_2", [("ID_S_ATT_HEI_id", 2.0), ("ID_S_ATT_DI3_id", 0.0),
                                       ("ID_S_ATT_DI4_id", 1.0), ("ID_S_ATT_ATR_id", ("TEX_id",)),
                                       ("ID_S_ATT_TEX_id", "2")])
    n = 0

    def lnk(rel, cibles, avec_scp=True):
        nonlocal n
        n += 1
        s1.lnk("L_%d" % n, rel, cibles, avec_scp)

    lnk("ID_S_RCO_FAC_DRTE", [("PAR", "A_1"), ("PFE", "F_p1")])
    lnk("ID_S_RCO_FAC_GCHE", [("PAR", "A_s"), ("PFE", "F_p1")])
    lnk("ID_S_RCO_FAC_DRTE", [("PAR", "A_s"), ("PFE", "F_p2")])
    lnk("ID_S_RCO_FAC_GCHE", [("PAR", "A_2"), ("PFE", "F_p2")])
    lnk("ID_S_RCO_FAC_GCHE", [("PAR", "A_3"), ("PFE", "F_p1")])
    lnk("ID_S_RCO_FAC_DRTE", [("PAR", "A_3"), ("PFE", "F_p3")])
    lnk("ID_S_RCO_FAC_DRTE", [("PAR", "B_1"), ("PFE", "F_b")])
    lnk("ID_S_RCO_FAC_DRTE", [("PAR", "B_2"), ("PFE", "F_b")])
    lnk("ID_S_RCO_FAC_GCHE", [("PAR", "B_3"), ("PFE", "F_b")])
    lnk("ID_S_RCO_INI", [("PAR", "A_1"), ("PNO", "N_1")])
    lnk("ID_S_RCO_PARCELLE", [("FEA", "O_p1"), ("PFE", "F_p1")])
    lnk("ID_S_RCO_PARCELLE", [("FEA", "O_p2"), ("PFE", "F_p2")])
    lnk("ID_S_RCO_PARCELLE", [("FEA", "O_p3"), ("PFE", "F_p3")])
    lnk("ID_S_RCO_BATIMENT", [("FEA", "O_b"), ("PFE", "F_b")])
    lnk("ID_S_RCO_BORNE", [("FEA", "O_bo"), ("PNO", "N_b")])
    lnk("ID_S_RCO_NUMVOIE", [("FEA", "O_v"), ("PNO", "N_v")])
    lnk("ID_S_RCO_SYMBLIM", [("FEA", "O_f"), ("PAR", "F_1")])
    lnk("Z_1_2_2", [("FEA", "T_1"), ("PNO", "N_l1")])
    lnk("Z_1_2_2", [("FEA", "T_2"), ("PNO", "N_l2")])
    lnk("IS_S_REL_IWW", [("FEA", "T_1"), ("FEA", "O_p1")])
    lnk("IS_S_REL_IWW", [("FEA", "T_2"), ("FEA", "O_p2")])
    # A link without its relation's name: the reader passes it.
    lnk("", [("FEA", "O_p1"), ("FEA", "O_p2")], avec_scp=False)
    s1.ecrit(base + "S1.VEC")

    ecrit_t(lon, dx, base)


def ecrit_t(lon, dx, base):
    for suffixe, objet, y in (("T1", "TRONFLUV_id", 120), ("T2", "ZONCOMMUNI_id", 140), ("T3", "TSURF_id", 160)):
        t = Vec(lon, dx)
        t.par("P_" + suffixe, [(0, y), (150, y + 5), (300, y)])
        t.fea("O_" + suffixe, objet, [("TEX_id" if objet != "TSURF_id" else "SYM_id", suffixe)])
        t.lnk("L_" + suffixe, "ID_S_RCO_" + objet[:-3], [("FEA", "O_" + suffixe), ("PAR", "P_" + suffixe)])
        t.ecrit(base + suffixe + ".VEC")


if __name__ == "__main__":
    if len(sys.argv) > 6:
        X0, Y0 = float(sys.argv[5]), float(sys.argv[6])
    ecrit_jeu(sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4] if len(sys.argv) > 4 else "LAMB93")
