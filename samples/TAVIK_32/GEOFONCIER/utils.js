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
// comes (or "" after delaiMs, 5 s by default).
function envoieCmde(commande, argument, suite, delaiMs) {
    var e = cmdeElement();
    if (!e) return false;
    e.title = '';
    e.value = commande + '=' + (argument === undefined ? '' : argument);
    e.click();
    if (suite) {
        var fin = Date.now() + (delaiMs || 5000);
        var guette = function () {
            if (e.title !== '' || Date.now() > fin) { suite(e.title); return; }
            setTimeout(guette, 50);
        };
        setTimeout(guette, 50);
    }
    return true;
}

function tracePage(texte) {
    envoieCmde('Print', String(texte).replace(/\r?\n/g, '&n'));
}
