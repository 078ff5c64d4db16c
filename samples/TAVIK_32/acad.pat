; Hatch patterns of the Tavik CAD host (its standard library).
; Each pattern: "*NAME, description", then one line per family of parallel
; lines: angle (degrees), x-origin, y-origin, delta-x (shift along the
; line at each repetition), delta-y (distance between two lines)
; [, dash, ...] with dashes > 0 drawn, < 0 gaps and 0 dots, in drawing
; units at scale 1.
*SOLID, Remplissage plein
*LINE, Lignes parallèles horizontales
0, 0,0, 0,3.175
*ANSI31, Hachures à 45 degrés
45, 0,0, 0,3.175
*ANSI32, Acier : lignes doublées à 45 degrés
45, 0,0, 0,9.525
45, 4.490128,0, 0,9.525
*ANSI33, Bronze : ligne pleine et ligne tiretée
45, 0,0, 0,6.35
45, 4.490128,0, 0,6.35, 3.175,-1.5875
*ANSI34, Plastique : quatre lignes serrées
45, 0,0, 0,19.05
45, 4.490128,0, 0,19.05
45, 8.980256,0, 0,19.05
45, 13.470384,0, 0,19.05
*ANSI35, Réfractaire : ligne pleine et ligne tiret-point
45, 0,0, 0,6.35
45, 4.490128,0, 0,6.35, 7.9375,-1.5875,0,-1.5875
*ANSI36, Marbre : tiret-point décalé
45, 0,0, 5.55625,3.175, 7.9375,-1.5875,0,-1.5875
*ANSI37, Plomb : hachures croisées à 45 degrés
45, 0,0, 0,3.175
135, 0,0, 0,3.175
*ANSI38, Aluminium : croisées, l'une tiretée
45, 0,0, 0,3.175
135, 0,0, 6.35,3.175, 7.9375,-4.7625
*NET, Quadrillage
0, 0,0, 0,3.175
90, 0,0, 0,3.175
*NET3, Trame à 60 degrés
0, 0,0, 0,3.175
60, 0,0, 0,3.175
120, 0,0, 0,3.175
*DASH, Tirets horizontaux
0, 0,0, 3.175,3.175, 3.175,-3.175
*DOTS, Semis de points
0, 0,0, 0.79375,1.5875, 0,-1.5875
*SQUARE, Petits carrés
0, 0,0, 0,3.175, 3.175,-3.175
90, 0,0, 0,3.175, 3.175,-3.175
*BRICK, Appareil de briques
0, 0,0, 0,6.35
90, 0,0, 6.35,12.7, 6.35,-6.35
90, 6.35,0, 6.35,12.7, -6.35,6.35
*CROSS, Croix
0, 0,0, 6.35,6.35, 3.175,-9.525
90, 1.5875,-1.5875, 6.35,6.35, 3.175,-9.525
*EARTH, Terre
0, 0,0, 6.35,6.35, 6.35,-6.35
0, 0,2.38125, 6.35,6.35, 6.35,-6.35
0, 0,4.7625, 6.35,6.35, 6.35,-6.35
90, 0.79375,5.55625, 6.35,6.35, 6.35,-6.35
90, 3.175,5.55625, 6.35,6.35, 6.35,-6.35
90, 5.55625,5.55625, 6.35,6.35, 6.35,-6.35
*ZIGZAG, Escalier
0, 0,0, 3.175,3.175, 3.175,-3.175
90, 3.175,0, 3.175,3.175, 3.175,-3.175
*SACNCR, Béton
45, 0,0, 0,2.38125
45, 1.683836,0, 0,2.38125, 0,-2.38125
*CLAY, Argile
0, 0,0, 0,4.7625
0, 0,0.79375, 0,4.7625
0, 0,1.5875, 0,4.7625
0, 0,3.175, 0,4.7625, 4.7625,-3.175
*INSUL, Isolant
0, 0,0, 0,9.525
0, 0,3.175, 0,9.525, 3.175,-3.175
0, 0,6.35, 0,9.525, 3.175,-3.175
*GRAVIER, Gravier : points et tirets obliques
30, 0,0, 2.2,4.1, 1.3,-0.9,0,-1.7
150, 1.1,0.4, 3.3,5.2, 0.8,-2.6
