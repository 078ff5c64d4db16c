# python3 samples/office/fabrique_adresses.py samples/gestion
"""Makes the sample address book and communes database under the given
office data folder (the setting DISQUE of [GESTION]): ULME/adresses.mdb (the
address book of the office ULME: addresses, their persons, the offices,
client types, activity types and titles) and GENERAL/COMMUNES.mdb (postcodes
and towns for the address editor).

SQLite databases as the suite's database layer writes them (see
fabrique_bases.py). The address numbers 4, 12 and 15 and the person number 2
are those of the parties of the sample office database (datas.mdb); the
rest covers the searches: numbers 12, 112 and 120, codes shared by two
addresses, a quote and brackets in names, telephone prefixes. People and
firms are invented; towns are real communes of the Loiret and its
neighbours."""

import os
import sys

sys.dont_write_bytecode = True  # the samples folder stays as it is
from fabrique_bases import MEMO, base, jour, t, table  # noqa: E402


def adresses(chemin):
    c = base(chemin)
    d = jour(2024, 3, 1)
    table(c, "ADRESSES", [("AdrNo", "LONG"), ("CODE", t(17)), ("NOM", t(70)), ("ADR1", t(80)), ("ADR2", t(80)),
                          ("CP", t(5)), ("VILLE", t(50)), ("EMAIL", t(50)), ("TEL", t(15)), ("FAX", t(15)),
                          ("TCLI", t(10)), ("TACTIV", t(10)), ("NOTVACLIENT", t(13)), ("NOSIRETCLIENT", t(15)),
                          ("BUREAU", t(10)), ("MEMO", MEMO), ("DATE", "DATETIME"), ("NotSync", "LONG")], [
        (4, "OLIVET", "Commune d'Olivet", "283 rue du Général de Gaulle", None, "45160", "Olivet",
         "mairie@olivet.example", "02 38 69 83 00", None, "COM", "ADM", None, None, "1", None, d, 0),
        (12, "SCIPRES", "SCI Les Prés", "12 chemin des Prés", None, "45000", "Orléans", None,
         "02 38 53 12 12", "02 38 53 12 13", "SCI", "IMM", "FR12345678901", "12345678900012", "1",
         "Gérant : M. Lefèvre", d, 0),
        (15, "LEFEVRE", "Lefèvre", "4 rue Bannier", "Bâtiment B", "45000", "Orléans", "famille.lefevre@example.net",
         "01 42 00 15 15", None, "PAR", None, None, None, "1", None, d, 0),
        (17, "DUPRE", "Dupré et Fils", "17 avenue de la Loire", None, "41000", "Blois", "contact@dupre.example",
         "02 54 17 17 17", None, "ENT", "BTP", None, None, "2", "Client depuis 1998, dossier 42", d, 0),
        (42, "MARTIN", "Martin", "42 rue des Carmes", None, "45000", "Orléans", None, "06 12 34 56 78", None,
         "PAR", None, None, None, "1", None, d, 0),
        (112, "DUPUIS", "Dupuis", "1 place du Martroi", None, "45000", "Orléans", None, "01 23 45 67 89", None,
         "PAR", None, None, None, "2", None, d, 1),
        (120, "ETANG", "L'Étang [Nord]", "Lieu-dit l'Étang", None, "45800", "Saint-Jean-de-Braye", None,
         "02 38 61 20 20", None, "ENT", "AGR", None, None, "1", "Nom avec quote, crochets et 100%", d, 0),
        (121, "DUPRE", "Dupré et Fils, dépôt", "Zone artisanale", None, "45160", "Olivet", None,
         "02 38 64 00 42", None, "ENT", "BTP", None, None, "1", None, d, 0),
    ])
    table(c, "PERSONNES", [("PersNo", "LONG"), ("CODE", t(17)), ("AdrNo", "LONG"), ("NOM", t(50)), ("TITRE", t(10)),
                           ("PRENOM", t(50)), ("TEL", t(15)), ("TEL1", t(15)), ("FAX", t(15)), ("EMAIL", t(50)),
                           ("ADR1", t(80)), ("MEMO", MEMO), ("DATE", "DATETIME"), ("NotSync", "LONG")], [
        (1, "SCIPRES", 12, "Lefèvre", "M", "Paul", "06 11 22 33 44", None, None, "paul.lefevre@example.net", None,
         None, d, 0),
        (2, "LEFEVRE", 15, "Lefèvre", "MME", "Jeanne", "01 42 00 15 16", None, None, None, None, None, d, 0),
        (3, "OLIVET", 4, "Bernard", "M", "Alain", "02 38 69 83 10", None, None, "urbanisme@olivet.example",
         "Service urbanisme", "Adjoint", d, 0),
        (5, "DUPRE", 17, "Dupré", "M", "Louis", "02 54 17 17 18", "06 17 17 17 17", None, None, None, None, d, 0),
        (6, "DUPRE", 17, "Dupré", "MME", "Claire", "01 55 42 42 42", None, None, "claire@dupre.example", None,
         None, d, 0),
        (7, "ETANG", 120, "O'Brien", "M", "Sean", None, None, None, None, None, "Gérant [intérim]", d, 0),
    ])
    table(c, "BUREAUX", [("BurNo", "LONG"), ("BurNom", t(50))], [
        (1, "Orléans"),
        (2, "Blois"),
        (None, "Sans numéro"),
    ])
    table(c, "TCLI", [("CODE", t(10)), ("LIBCOURT", t(20)), ("LIBELLE", t(50))], [
        ("ADM", "Admin.", "Administration"),
        ("COM", "Commune", "Collectivité territoriale"),
        ("ENT", "Entreprise", "Entreprise"),
        ("PAR", "Particulier", "Particulier"),
        ("SCI", "SCI", "Société civile immobilière"),
    ])
    table(c, "TACTIV", [("CODE", t(10)), ("LIBCOURT", t(20)), ("LIBELLE", t(50))], [
        ("ADM", "Admin.", "Administration"),
        ("AGR", "Agriculture", "Agriculture"),
        ("BTP", "BTP", "Bâtiment et travaux publics"),
        ("IMM", "Immobilier", "Immobilier"),
    ])
    table(c, "TITRE", [("CODE", t(10)), ("LIBELLE", t(50))], [
        ("M", "Monsieur"),
        ("MME", "Madame"),
        ("ME", "Maître"),
    ])
    c.commit()
    c.close()


def communes(chemin):
    c = base(chemin)
    table(c, "COMMUNES", [("CP", t(5)), ("NOM", t(50))], [
        ("45000", "Orléans"),
        ("45100", "Orléans"),
        ("45160", "Olivet"),
        ("45140", "Saint-Jean-de-la-Ruelle"),
        ("45800", "Saint-Jean-de-Braye"),
        ("45650", "Saint-Jean-le-Blanc"),
        ("45140", "Ingré"),
        ("41000", "Blois"),
        ("41350", "Vineuil"),
        ("28000", "Chartres"),
        ("18000", "Bourges"),
    ])
    c.commit()
    c.close()


if __name__ == "__main__":
    racine = sys.argv[1] if len(sys.argv) > 1 else "samples/gestion"
    adresses(os.path.join(racine, "ULME", "adresses.mdb"))
    communes(os.path.join(racine, "GENERAL", "COMMUNES.mdb"))
