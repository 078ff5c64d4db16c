// The library's map on the portal page: a drawing layer in web-map plane
// coordinates over the map panel, the drawing calls of the host, centring,
// shapes asked by the host, the Enter key and the print button.
var G_ECHELLE = 500;      // metres shown across the map
var G_CENTRE = [0, 0];    // web-map plane coordinates of the centre
var G_FORME = null;       // the shape being drawn for the host

function carteSvg() { return document.getElementById('ulmeSvg'); }
function carteDessin() { return document.getElementById('ulmeDessin'); }

// The view: the centre and the scale make the SVG's viewBox; y grows north,
// so the drawing group is flipped.
function UpdateUlmeView() {
    var s = carteSvg();
    if (!s) return false;
    var l = G_ECHELLE, h = G_ECHELLE * 0.75;
    s.setAttribute('viewBox', (G_CENTRE[0] - l / 2) + ' ' + (-G_CENTRE[1] - h / 2) + ' ' + l + ' ' + h);
    var e = document.getElementById('ulmeEchelle');
    if (e) e.textContent = 'Echelle : ' + Math.round(G_ECHELLE) + ' m';
    return true;
}

function InitMap() {
    var panneau = document.getElementById('ulmeCarte') || document.getElementById('mappanel');
    if (!panneau) { retCmde('NoMap'); return; }
    if (!carteSvg()) {
        var s = svgElement('svg', { id: 'ulmeSvg', width: '100%', height: '100%',
                                    preserveAspectRatio: 'xMidYMid meet' });
        var g = svgElement('g', { id: 'ulmeDessin', transform: 'scale(1,-1)' });
        s.appendChild(g);
        s.addEventListener('click', clicCarte);
        s.addEventListener('dblclick', finForme);
        panneau.appendChild(s);
    }
    UpdateUlmeView();
    retCmde('OK');
}

function InitDraw() {
    var g = carteDessin();
    while (g && g.firstChild) g.removeChild(g.firstChild);
}

function trait(taille) { return Math.max(2, +taille || 2) * G_ECHELLE / 1000; }

function DrawObj(titre, tip, taille, bord, couleur, points) {
    var g = carteDessin();
    if (!g) return;
    var pts = lirePoints(points);
    if (pts.length < 3) return;
    var e = svgElement('polygon', { 'class': 'ulmeObj', points: pts.map(function (p) { return p.join(','); }).join(' '),
                                    fill: couleur, 'fill-opacity': '0.4', stroke: bord,
                                    'stroke-width': trait(taille) });
    g.appendChild(svgTitre(e, titre, tip));
}

function DrawBox(titre, tip, taille, bord, couleur, x, y, l, h) {
    var g = carteDessin();
    if (!g) return;
    var e = svgElement('rect', { 'class': 'ulmeBox', x: x, y: y, width: l, height: h, fill: 'none',
                                 stroke: couleur, 'stroke-width': trait(taille) });
    g.appendChild(svgTitre(e, titre, tip));
}

function DrawCentro(titre, tip, taille, bord, couleur, x, y, r) {
    var g = carteDessin();
    if (!g) return;
    var e = svgElement('circle', { 'class': 'ulmeCentro', cx: x, cy: y, r: r, fill: couleur, 'fill-opacity': '0.5',
                                   stroke: bord, 'stroke-width': trait(taille) });
    g.appendChild(svgTitre(e, titre, tip));
}

function GSetCenter(x, y) {
    G_CENTRE = [+x, +y];
    UpdateUlmeView();
}

// A point of the map under the mouse, in web-map plane coordinates.
function pointCarte(ev) {
    var s = carteSvg();
    var m = s.getScreenCTM();
    if (!m) return [0, 0];
    var p = s.createSVGPoint();
    p.x = ev.clientX; p.y = ev.clientY;
    var q = p.matrixTransform(m.inverse());
    return [Math.round(q.x * 100) / 100, Math.round(-q.y * 100) / 100];
}

// The host asks for a shape: "circle" (centre, then a point of the circle),
// "rectangle" (two corners) or "polygon" (points, a double click ends).
function GetForme(nom) {
    G_FORME = { nom: String(nom).toLowerCase(), points: [] };
}

function clicCarte(ev) {
    if (!G_FORME) return;
    G_FORME.points.push(pointCarte(ev));
    var n = G_FORME.points.length;
    if ((G_FORME.nom === 'circle' || G_FORME.nom === 'rectangle') && n === 2) finForme();
}

function finForme() {
    if (!G_FORME || !G_FORME.points.length) return;
    var f = G_FORME, p = f.points, texte;
    G_FORME = null;
    if (f.nom === 'circle') {
        var r = p.length > 1 ? Math.hypot(p[1][0] - p[0][0], p[1][1] - p[0][1]) : 0;
        texte = 'circle:' + p[0][0] + ',' + p[0][1] + ',' + Math.round(r * 100) / 100;
    } else if (f.nom === 'rectangle') {
        var b = p.length > 1 ? p[1] : p[0];
        texte = 'rectangle:' + p[0][0] + ',' + p[0][1] + ',' + b[0] + ',' + b[1];
    } else {
        texte = 'polygon:' + p.map(function (q) { return q.join(','); }).join(';');
    }
    envoieCmde('ENDFORME', texte);
}

// Enter, sent by the host (the key never reaches the page): the search.
function VkEnter() {
    var e = document.getElementById('ulmeRecherche');
    if (e && e.value.trim() !== '') searchDossier();
    return true;
}

// Looks a dossier up through the host; its answer shows under the search.
function searchDossier() {
    var e = document.getElementById('ulmeRecherche');
    var ref = e ? e.value.trim() : '';
    if (ref === '') return false;
    return envoieCmde('DOSSIER', ref, function (rep) {
        var r = document.getElementById('ulmeResultat');
        if (r) r.textContent = rep === '' ? 'Aucune r\u00e9ponse' : rep;
    });
}

// The print button asks the host for the print preview.
function TrapPrintPanel() {
    var b = document.getElementById('ulmeImprime');
    if (b && !b.getAttribute('data-piege')) {
        b.setAttribute('data-piege', '1');
        b.addEventListener('click', function () { envoieCmde('EXEWB', '7,2'); });
    }
    return true;
}
