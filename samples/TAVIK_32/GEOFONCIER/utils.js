// Conversation with the host through the hidden input "_CMDE_": the page
// writes "COMMAND=argument" into its value and clicks it; the host answers
// in its title.
function cmdeElement() {
    return document.getElementById('_CMDE_');
}

function retCmde(vRet) {
    var e = cmdeElement();
    if (e) e.value = '' + vRet;
}

// Sends a command; suite(answer) is called with the host's answer once it
// comes (or "" after delaiMs, 5 s by default). The host reads the value
// when it handles the click, after this script's turn: commands are sent
// one at a time, the next once the previous one was answered (or after
// 250 ms when it asked for no answer).
var _cmdeFile = [];
var _cmdeEnCours = false;

function envoieCmde(commande, argument, suite, delaiMs) {
    if (!cmdeElement()) return false;
    _cmdeFile.push({ texte: commande + '=' + (argument === undefined ? '' : argument), suite: suite,
                     delai: delaiMs || 5000 });
    if (!_cmdeEnCours) _cmdeSuivante();
    return true;
}

function _cmdeSuivante() {
    var c = _cmdeFile.shift();
    var e = cmdeElement();
    if (!c || !e) { _cmdeEnCours = false; return; }
    _cmdeEnCours = true;
    e.title = '';
    e.value = c.texte;
    e.click();
    var debut = Date.now();
    var guette = function () {
        var fini = e.title !== '' || Date.now() - debut > (c.suite ? c.delai : 250);
        if (!fini) { setTimeout(guette, 20); return; }
        if (c.suite) c.suite(e.title);
        _cmdeSuivante();
    };
    setTimeout(guette, 20);
}

function tracePage(texte) {
    envoieCmde('Print', String(texte).replace(/\r?\n/g, '&n'));
}
