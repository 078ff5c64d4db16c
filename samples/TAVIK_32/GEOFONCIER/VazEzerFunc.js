// Drawing helpers of the map: SVG elements in web-map plane coordinates
// (x east, y north, metres), texts always as text, never as HTML.
var SVG_NS = 'http://www.w3.org/2000/svg';

// The three marks the host uses to keep quotes and backslashes out of its
// script strings, turned back into their characters.
function texteHote(t) {
    return String(t === undefined || t === null ? '' : t)
        .replace(/&#39;/g, "'").replace(/&quot;/g, '"').replace(/&#47;/g, '\\');
}

function svgElement(nom, attributs) {
    var e = document.createElementNS(SVG_NS, nom);
    for (var a in attributs) {
        if (Object.prototype.hasOwnProperty.call(attributs, a)) e.setAttribute(a, attributs[a]);
    }
    return e;
}

// A title as a child <title> element, with its text set as text.
function svgTitre(e, titre, tip) {
    var t = document.createElementNS(SVG_NS, 'title');
    t.textContent = texteHote(titre);
    e.appendChild(t);
    e.setAttribute('data-tip', texteHote(tip));
    return e;
}

// "x,y x,y ..." in web-map coordinates to an array of numbers pairs.
function lirePoints(texte) {
    var r = [];
    String(texte).trim().split(/\s+/).forEach(function (p) {
        var v = p.split(',');
        if (v.length === 2 && isFinite(+v[0]) && isFinite(+v[1])) r.push([+v[0], +v[1]]);
    });
    return r;
}
