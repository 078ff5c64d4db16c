# /usr/bin/python3 samples/office/fabrique_bases.py samples/TAVIK_32
"""Makes the sample office databases under the given installation folder:
GESULME/datas.mdb (the office database at schema version 0: no version
row, none of the columns the upgrades add), GESULME/cadastre.mdb (parcel
centroids, indexed by their parcel number, and section extents), ACCESS/Remembrement.mdb (the reference
land-consolidation database: its CHANTIER table, the empty tables the
parcel export fills and the Géofoncier export reads, the farmers, classes
and accounts with their line styles, and one stored query) and ACCESS/DUDI/DUDI.XLS
(the parcel export's workbook template, made with openpyxl).

The files are SQLite databases written as the suite's database layer writes
them: text columns TEXT(n) or LONGTEXT with the collation TAVIK (registered
here only to create them), auto-numbers INTEGER PRIMARY KEY AUTOINCREMENT,
dates as day numbers from 30 December 1899. Places and INSEE codes are real
communes of the Loiret and its neighbours; coordinates are Lambert 93
metres; people and affairs are invented."""

import datetime
import os
import sqlite3
import sys

TEXT = "TEXT({}) COLLATE TAVIK"
MEMO = "LONGTEXT COLLATE TAVIK"
COUNTER = "INTEGER PRIMARY KEY AUTOINCREMENT"


def t(n):
    return TEXT.format(n)


def jour(an, mois, j):
    return float((datetime.date(an, mois, j) - datetime.date(1899, 12, 30)).days)


def base(chemin):
    if os.path.exists(chemin):
        os.remove(chemin)
    os.makedirs(os.path.dirname(chemin), exist_ok=True)
    c = sqlite3.connect(chemin)
    c.create_collation("TAVIK", lambda a, b: (a.casefold() > b.casefold()) - (a.casefold() < b.casefold()))
    return c


def table(c, nom, colonnes, lignes=()):
    c.execute("CREATE TABLE \"{}\" ({})".format(nom, ", ".join('"{}" {}'.format(n, d) for n, d in colonnes)))
    noms = [n for n, d in colonnes if d != COUNTER]
    for ligne in lignes:
        if len(ligne) == len(colonnes):
            noms_l = [n for n, d in colonnes]
        else:
            noms_l = noms
        c.execute("INSERT INTO \"{}\" ({}) VALUES ({})".format(
            nom, ", ".join('"{}"'.format(n) for n in noms_l), ", ".join("?" * len(ligne))), ligne)


def bureau(chemin):
    c = base(chemin)
    table(c, "GPARAM", [("FAM_PAR", t(10)), ("NUM_PAR", "LONG"), ("VAL_ALP", t(100)), ("VAL_NUM", "DOUBLE"),
                        ("ABR", t(10))], [
        ("DA", 1, "Topographie", None, None),
        ("DA", 2, "Foncier", None, None),
        ("DA", 6, "Copropriété", None, None),
        ("DO", 1, "Particulier", None, None),
        ("DO", 2, "Commune", None, None),
        ("DO", 3, "Promoteur", None, None),
        ("DE", 18, "Cher", None, "18"),
        ("DE", 28, "Eure-et-Loir", None, "28"),
        ("DE", 41, "Loir-et-Cher", None, "41"),
        ("DE", 45, "Loiret", None, "45"),
        ("FA", 1, "Bornage", None, "BO"),
        ("FA", 2, "Division", None, "DI"),
        ("FA", 3, "Topographie", None, "TO"),
        ("NV", 1, "Rue", None, "RUE"),
        ("NV", 2, "Avenue", None, "AV"),
        ("NV", 3, "Chemin", None, "CHE"),
        ("iMIN", 1, "Premier numéro de l'agence", 100000, None),
        ("iMAX", 1, "Dernier numéro de l'agence", 200000, None),
    ])
    table(c, "GAFFAIRES", [("REF_ARC", t(20)), ("ATITRE", t(255)), ("ANOTE", MEMO), ("SEC_ACT", "LONG"),
                           ("NOM_RESCHA", t(50)), ("LieuArchi", t(50)), ("TCOM_INSEE", t(255)), ("FAM1OPE", "LONG"),
                           ("DAT_COM", "DATETIME"), ("DAT_OUVERT", "DATETIME"), ("DAT_ARC", "DATETIME"),
                           ("DAT_DERMOU", "DATETIME")], [
        ("AF-1234", "Lotissement des Prés", None, 2, "Martin", "Armoire A", "45234", 2,
         jour(2024, 1, 15), jour(2024, 1, 20), None, jour(2024, 3, 1)),
        ("AF-1235", "Bornage rue Bannier", "Clôture à reprendre", 2, "Martin", "Armoire A", "45234", 1,
         jour(2024, 2, 2), jour(2024, 2, 5), jour(2024, 6, 30), jour(2024, 6, 30)),
        ("AF-1236", "Plan topographique du parc", None, 1, "Durand", "Armoire B", "45232", 3,
         None, jour(2024, 4, 8), None, jour(2024, 4, 8)),
        ("AF-1237", "Division Blois", None, 2, "Durand", None, "41018", 2,
         jour(2023, 11, 2), jour(2023, 11, 3), jour(2024, 1, 31), jour(2024, 1, 31)),
    ])
    table(c, "GINTERVENANTS", [("GI_INDEX", COUNTER), ("REF_ARC", t(20)), ("NOM", t(60)), ("NOM2", t(60)),
                               ("GAdrNo", "LONG"), ("GPersNo", "LONG"), ("TYP_CLIDON", "LONG")], [
        (100001, "AF-1234", "SCI Les Prés", None, 12, -1, 3),
        (100002, "AF-1235", "Lefèvre", "Jeanne", 15, 2, 1),
        (100003, "AF-1236", "Commune d'Olivet", None, 4, -1, 2),
    ])
    table(c, "GCHTMinMax", [("Index", COUNTER), ("REF_ARC", t(20)), ("NOM_CHT", t(100)), ("TITRE_CHT", t(255)),
                            ("X_MIN", "LONG"), ("Y_MIN", "LONG"), ("X_MAX", "LONG"), ("Y_MAX", "LONG"),
                            ("MAJ_AUTO", "SHORT"), ("ZON_LAM", "SHORT"), ("OBJECT", MEMO)], [
        (100001, "AF-1234", "1234\\PROJET", "Lotissement des Prés", 618200, 6754300, 618600, 6754700, 1, 6, None),
        (100002, "AF-1236", "AF-1236", "Plan topographique du parc", 616900, 6750100, 617400, 6750500, 0, 6, None),
    ])
    table(c, "GPARCELLES", [("INDEX", COUNTER), ("REF_ARC", t(20)), ("TCOM_INSEE", t(5)), ("DEP", t(3)),
                            ("TRCOMINSEE", "LONG"), ("PSECTION", t(5)), ("NUM_PAR", "LONG"), ("ANC_PAR", "LONG"),
                            ("RUE_LD", t(100)), ("NUM_RUE", t(10)), ("VOIE", t(10)), ("RIVOLI", t(10)),
                            ("CENT_X", "LONG"), ("CENT_Y", "LONG"), ("RAYON", "LONG"), ("PROJECTION", "SHORT")], [
        (100001, "AF-1234", "45234", "45", 234, "BK", 112, None, "des Prés", None, "CHE", "0410", 618350, 6754480, 20, 6),
        (100002, "AF-1234", "45234", "45", 234, "BK", 113, None, "des Prés", None, "CHE", "0410", 618390, 6754460, 18, 6),
        (100003, "AF-1235", "45234", "45", 234, "AC", 57, 41, "Bannier", "112", "RUE", "0032", 619020, 6755110, 12, 6),
        (100004, "AF-1237", "41018", "41", 18, "CL", 204, None, "de la Loire", None, "AV", "0120", 573600, 6722800, 25, 6),
    ])
    table(c, "GDOC_ARP", [("REF_ARC", t(20)), ("NUM_DOCARP", t(20)), ("GEOF", "BIT")], [
        ("AF-1235", "1234", -1),
    ])
    table(c, "gc_coor2", [("REF_ARC", t(20)), ("COO_CENX", "DOUBLE"), ("COO_CENY", "DOUBLE"), ("RAY_ACT", "DOUBLE")], [
        ("AF-1234", 618400.0, 6754500.0, 250.0),
        ("AF-1236", 617150.0, 6750300.0, 300.0),
    ])
    table(c, "GCommunes", [("TCOM_INSEE", t(5)), ("VAL_ALP", t(30)), ("COD_POS", t(5)), ("Z_LAMBERT", "INT"),
                           ("CO_X", "LONG"), ("CO_Y", "LONG")], [
        ("45234", "Orléans", "45000", 1, 619200, 6754900),
        ("45232", "Olivet", "45160", 1, 617100, 6750200),
        ("45284", "Saint-Jean-de-Braye", "45800", 1, 623500, 6756700),
        ("41018", "Blois", "41000", 1, 573400, 6722900),
        ("28085", "Chartres", "28000", 1, 587000, 6817800),
        ("18033", "Bourges", "18000", 1, 655100, 6664600),
    ])
    table(c, "GSERVICES", [("SERVICE", t(10)), ("SDTECHNIQUE", t(100)), ("SINTITULE", t(100)),
                           ("SRRESPONSABLE", t(50))], [
        ("AF", "C:\\CHANTIERS\\AFF\\", "Affaires de l'agence", "Martin"),
        ("CL", "C:\\CHANTIERS\\CLIENTS\\", "Clients", "Durand"),
    ])
    table(c, "GNomRues", [("VOIE", t(10)), ("RUE_LD", t(100)), ("RIVOLI", t(10)), ("TCOM_INSEE", t(5))], [
        ("RUE", "Bannier", "0032", "45234"),
        ("CHE", "des Prés", "0410", "45234"),
        ("AV", "de la Loire", "0120", "41018"),
    ])
    table(c, "OPCODES", [("OCle", t(2)), ("ORubrique", t(50)), ("OTitre", t(100))], [
        ("BO", "Foncier", "Bornage"),
        ("DI", "Foncier", "Division"),
        ("TO", "Topographie", "Plan topographique"),
    ])
    table(c, "LieuArchive", [("LieuArchi", t(50)), ("DescriptionLieu", t(255))], [
        ("Armoire A", "Bureau, rez-de-chaussée"),
        ("Armoire B", "Cave"),
    ])
    table(c, "Responsables", [("NomRes", t(50)), ("Actif", "SHORT"), ("NoGEOFONCIER", t(20))], [
        ("Martin", 1, "G1234"),
        ("Durand", 1, None),
        ("Petit", 0, None),
    ])
    table(c, "CentroidesEdigeo", [("Commune", t(5)), ("Sect", t(5)), ("NoParc", "LONG"), ("X", "DOUBLE"),
                                  ("Y", "DOUBLE"), ("R", "DOUBLE")], [
        ("45234", "BK", 112, 618351.2, 6754478.9, 19.5),
    ])
    c.commit()
    c.close()


def cadastre(chemin):
    c = base(chemin)
    table(c, "Centroides", [("Commune", t(5)), ("Sect", t(5)), ("NoParc", "LONG"), ("X", "DOUBLE"), ("Y", "DOUBLE"),
                            ("R", "DOUBLE")], [
        ("45234", "BK", 112, 618351.2, 6754478.9, 19.5),
        ("45234", "BK", 113, 618391.0, 6754461.4, 17.8),
        ("45234", "AC", 57, 619018.6, 6755108.2, 0.0),
        ("41018", "CL", 204, 573602.3, 6722797.5, 24.1),
    ])
    # A parcel's centroid is looked up by its key (a sheet's import does it
    # for each of its parcels): the number is indexed, a column without the
    # collation TAVIK, so that any SQLite program can still write the table.
    c.execute('CREATE INDEX "IX_Centroides" ON "Centroides" ("NoParc")')
    table(c, "MinMaxSections", [("XMin", "DOUBLE"), ("YMin", "DOUBLE"), ("XMax", "DOUBLE"), ("YMax", "DOUBLE"),
                                ("Feuille", t(100))], [
        (617900.0, 6754100.0, 618900.0, 6755000.0, "452340000BK01.dxf"),
        (618700.0, 6754800.0, 619500.0, 6755500.0, "452340000AC01.dxf"),
        (573000.0, 6722400.0, 574200.0, 6723300.0, "410180000CL01.dxf"),
    ])
    c.commit()
    c.close()


def remembrement(chemin):
    c = base(chemin)
    table(c, "CHANTIER", [("NOM", t(50)), ("VALEUR", t(255)), ("LIBELLE", t(255))], [
        ("CommuneChantier", "", "Commune du remembrement"),
        ("enr_ge_createur", "", "Géomètre créateur"),
        ("NoGEOFONCIER", "", "Numéro du dossier Géofoncier"),
        ("jdatart", "", "Date de l'arrêté"),
        ("pvdatclo", "", "Date de clôture du procès-verbal"),
    ])
    table(c, "COMMUNES", [("CIndex", "LONG"), ("Ccodep", t(2)), ("Ccocom", t(3)), ("CCommune", t(50)),
                          ("CDépartement", t(50))])
    table(c, "PApport", [("AIndex", COUNTER), ("ACommune", "LONG"), ("ASect", t(10)), ("ANParc", t(10)),
                         ("ASurfCad", "DOUBLE"), ("ANoVoie", t(10)), ("ALieudit", "LONG"), ("AFolio", t(10)),
                         ("AXyCentro", t(50)), ("AExploitant", "LONG"), ("ADrapeau", "LONG"), ("ARefContour", "LONG"),
                         ("ANORDRE", "LONG"), ("ADmpcNo", t(10)), ("ADmpcDate", t(20))])
    table(c, "PNouvelles", [("NIndex", COUNTER), ("NCommune", "LONG"), ("NSect", t(10)), ("NNParc", t(10)),
                            ("NSurf", "DOUBLE"), ("NFolio", t(10)), ("NXyCentro", t(50)), ("NExploitant", "LONG"),
                            ("NDrapeau", "LONG"), ("NRefContour", "LONG")])
    table(c, "EXPLOITANTS", [("EIndex", "LONG"), ("ETypeLigne", t(30)), ("ETitre", t(10)), ("Enom", t(100)),
                             ("Eprenom", t(50))])
    table(c, "CLASSES", [("SCle", t(20)), ("STypeLigne", t(30))])
    table(c, "LIEUDITS", [("LIndex", COUNTER), ("LCommune", "LONG"), ("LNom", t(100))])
    table(c, "ZEVPapport", [("ZANo", "LONG"), ("ZANat", t(20)), ("ZASurf", "DOUBLE")])
    table(c, "Personnes", [("PIndex", COUNTER), ("PTitre", t(10)), ("PNom", t(100)), ("Pprenom", t(50)),
                           ("PAutrePr", t(100)), ("PDnais", "DATETIME"), ("PSIREN", t(20)), ("PDepNais", t(5)),
                           ("Plnais", t(100)), ("PCNom", t(100)), ("PCprenoms", t(100)), ("PNomUsage", t(100)),
                           ("PPrenomUsage", t(50)), ("PADres1", t(100)), ("PADres2", t(100)), ("PADresv", t(100)),
                           ("PADresCp", t(10))])
    table(c, "FOLIOS", [("FOLIO", t(6)), ("FPersonne", "LONG"), ("FNoOrdre", "LONG"), ("FDroitReel", t(2)),
                        ("FCodeDem", t(2))])
    table(c, "COMPTES", [("CFOLIO", t(6)), ("NomCourt", t(100)), ("CTypeLigne", t(30))])
    # A stored query of the thematic plans: a view, its text kept in the
    # database layer's catalogue of queries.
    requete = ("SELECT AFolio AS Folio, AXyCentro, CTypeLigne AS TypeLigne, NomCourt AS Texte "
               "FROM PApport LEFT JOIN COMPTES ON PApport.AFolio = COMPTES.CFOLIO")
    c.execute('CREATE VIEW "ReqComptesAnciens" AS ' + requete)
    c.execute("CREATE TABLE tavik_queries (name TEXT(64) PRIMARY KEY COLLATE TAVIK, text LONGTEXT)")
    c.execute("INSERT INTO tavik_queries (name, text) VALUES (?, ?)", ("ReqComptesAnciens", requete))
    c.commit()
    c.close()


# The workbook template of the parcel export: one sheet per table, a header
# row of column names and no data row.
DUDI = [
    ("PARAM", ["CLE", "VALEUR"]),
    ("PARCELLES", ["ACleParc", "AGEOF", "AINSEE", "ASect", "ANParc", "ASurfCad", "ANat", "Alieudit", "ASELECT"]),
    ("LOTS", ["LCleParc", "LCleLot", "LNoLot", "LInfosLot", "LTantieme", "LNTantieme", "LNomProp", "LSELECT"]),
    ("PERSONNES", ["PIndex", "PTitre", "PNom", "Pprenom", "PAutrePrenom", "PDnais", "PDepNais", "Plnais", "PCNom",
                   "PCprenom", "PMmeMr", "PNomUsage", "PPrenomUsage", "PADres1", "PADres2", "PADresCp", "PSELECT"]),
    ("REL_PERS", ["RCleParc", "RPIndex", "RSelect", "RDroit"]),
    ("ILOT_PERS", ["ICleLot", "IPIndex", "ISelect", "IDroit"]),
]


def dudi(chemin):
    """DUDI.XLS, written by openpyxl (an OOXML workbook under the name the
    suite looks for; the workbook back end goes by the content)."""
    import openpyxl
    from openpyxl.styles import Font
    os.makedirs(os.path.dirname(chemin), exist_ok=True)
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for nom, colonnes in DUDI:
        ws = wb.create_sheet(nom)
        ws.append(colonnes)
        for cellule in ws[1]:
            cellule.font = Font(bold=True)
    wb.save(chemin)


if __name__ == "__main__":
    racine = sys.argv[1] if len(sys.argv) > 1 else "samples/TAVIK_32"
    bureau(os.path.join(racine, "GESULME", "datas.mdb"))
    cadastre(os.path.join(racine, "GESULME", "cadastre.mdb"))
    remembrement(os.path.join(racine, "ACCESS", "Remembrement.mdb"))
    dudi(os.path.join(racine, "ACCESS", "DUDI", "DUDI.XLS"))
