// The page script of the cadastral web service dialog (HTML resource 243):
// run in the service's top page, it reaches the working frame TRAVAIL and
// the menu frame SOMMAIRE of the site. It creates no object of the suite:
// a remote page never gets them.
//   A form sent from the working frame marks the frame's window: the ready
//   states answer "loading" until the next document replaces that window
//   (the old document stays "complete" until then).
#include "tavikgen/parcelles/CDudi.h"

// Returns a constant block of page script that works the site through its own frames and forms. A
// search function fills a form and sends it, the matching ready state function is then asked until
// the result page has come, and a Get function hands back a piece of that page as HTML. State
// between these calls lives in enCours_, a property put on the working frame's window and not in
// the script, so it goes away with that window. Outcomes come back as short strings such as 'OK',
// 'NoForm', 'loading' or 'annulee', which the caller has to compare as text.
const char* ScriptDudi()
{
    // The JS delimiter lets the script hold quotes and parentheses freely; only )JS" would end it.
    // envoi_ comes before a form is sent because it also replaces the frame's alert and confirm,
    // so a question raised while sending is answered true at once. etatFormes_ tests the flag
    // before it looks for forms, since the old page and its forms stay reachable meanwhile.
    // formInsee_ cuts a code such as 45234 into 45 and 234. GetParcelleRow reads the second row of
    // the second table and needs two of each. GetPropPage uses a synchronous request, so it blocks
    // until the answer or the exception text is there.
    return R"JS(<script>
function travail_() {
  try { var t = top.frames['TRAVAIL']; return t ? t : null; } catch (e) { return null; }
}
function sommaire_() {
  try { var s = top.frames['SOMMAIRE']; return s ? s : null; } catch (e) { return null; }
}
function docTravail_() {
  var t = travail_();
  try { return t ? t.document : null; } catch (e) { return null; }
}
function vrai_() { return true; }
function envoi_() {
  var t = travail_();
  if (t) { try { t.enCours_ = 1; t.alert = vrai_; t.confirm = vrai_; } catch (e) {} }
}
function enCours_() {
  var t = travail_();
  try { return t && t.enCours_ ? true : false; } catch (e) { return false; }
}
function noMsg() {
  window.alert = vrai_; window.confirm = vrai_;
  var t = travail_();
  if (t) { try { t.alert = vrai_; t.confirm = vrai_; } catch (e) {} }
  return 'true';
}
function TRAVAIL_ReadyState() {
  var d = docTravail_();
  if (!d) return 'undefine';
  noMsg();
  // A frame whose page has not come yet still shows its first blank document.
  if (enCours_() || d.URL === 'about:blank') return 'loading';
  return d.readyState;
}
function TRAVAIL_HTML() {
  var d = docTravail_();
  return d && d.documentElement ? d.documentElement.outerHTML : '';
}
function TRAVAIL_FormName() {
  var d = docTravail_();
  if (!d) return 'undefined';
  return d.forms.length ? (d.forms[0].name || '') : 'NoForm';
}
function GoTo_rechgen() {
  var d = docTravail_();
  if (!d) return 'undefinedTRAVAIL';
  if (d.forms['frmConsultation']) return 'OK';
  if (!d.forms.length) return 'NoForm';
  var f = d.forms[0];
  f.action = 'cdc_rechgen.asp';
  envoi_();
  f.submit();
  return 'LOAD';
}
function champ_(f, nom, v) { if (f && f.elements[nom]) f.elements[nom].value = v; }
// The working frame's form of that name, its department and commune filled
// from the INSEE code; null when the frame shows no such form.
function formInsee_(nom, Insee) {
  var d = docTravail_();
  var f = d ? d.forms[nom] : null;
  if (!f) return null;
  Insee = '' + Insee;
  champ_(f, 'txtCcodep', Insee.substr(0, 2));
  champ_(f, 'txtCcoins', Insee.substr(2, 3));
  return f;
}
// The ready state of the working frame's page once one of the forms named
// has come; "loading" while a form sent is on its way.
function etatFormes_(noms) {
  var d = docTravail_();
  if (enCours_()) return 'loading';
  for (var i = 0; d && i < noms.length; ++i)
    if (d.forms[noms[i]]) return d.readyState;
  return 'ERROR';
}
// The tables of the result form of that name; "annulee" for a cancelled
// parcel, "" without a page or a form.
function tablesResultat_(nom) {
  var d = docTravail_();
  if (!d) return '';
  if (d.forms['frmParannulee']) return 'annulee';
  var f = d.forms[nom];
  return f ? f.getElementsByTagName('table') : '';
}
function RechParcelle(Insee, Prefix, Section, NoParc) {
  var f = formInsee_('frmConsultation', Insee);
  if (!f) return 'NoForm';
  champ_(f, 'txtCcoprf', '' + Prefix);
  champ_(f, 'txtCcosec', '' + Section);
  champ_(f, 'txtDnupla', '' + NoParc);
  envoi_();
  top.Verifi('', '0');
  return 'OK';
}
function ParcelleReadyState() { return etatFormes_(['frmParannulee', 'frmListepar']); }
function GetParcelleRow() {
  var t = tablesResultat_('frmListepar');
  if (typeof t === 'string') return t;
  if (t.length < 2 || t[1].rows.length < 2) return '';
  return t[1].rows[1].innerHTML;
}
function GoTo_RechLots(Insee, Prefix, Section, NoParc) {
  var f = formInsee_('frmConsultation', Insee);
  if (!f) return 'NoForm';
  if (f.elements['chkParcom']) f.elements['chkParcom'].checked = true;
  var r = f.elements['rdTyperecherche'];
  if (r && r.length > 1) r[1].checked = true;
  envoi_();
  top.Verifi('', '0');
  return 'OK';
}
function RechLots(Insee, Prefix, Section, NoParc) {
  var f = formInsee_('frmRechdet', Insee);
  if (!f) return 'NoForm';
  champ_(f, 'txtCcosec', '' + Section);
  champ_(f, 'txtDnupla', '' + NoParc);
  envoi_();
  travail_().verif();
  return 'OK';
}
function LotsReadyState() { return etatFormes_(['frmParannulee', 'frmListelot', 'frmConsultation']); }
function GetLotsRow() {
  var t = tablesResultat_('frmListelot');
  if (typeof t === 'string') return t;
  return t.length < 2 ? '' : t[1].innerHTML;
}
function GetPropPage(RefParc) {
  var base = travail_() ? travail_().location.href : location.href;
  var v = function (n) { try { return encodeURIComponent(top[n] || ''); } catch (e) { return ''; } };
  var u = new URL('cdc_titulaires.asp', base).href + '?txtOffice=' + v('txtOffice') + '&txtSession=' + v('txtSession') +
          '&txtUtilisateur=' + v('txtUtilisateur') + '&txtTypeTrait=G&' + RefParc;
  try {
    var x = new XMLHttpRequest();
    x.open('GET', u, false);
    x.send(null);
    return x.responseText;
  } catch (e) {
    return '' + e;
  }
}
function menu_() {
  var s = sommaire_();
  try { return s && s.document.forms.length ? s.document.forms[0] : null; } catch (e) { return null; }
}
function QuitteDudi() {
  var f = menu_();
  var m = f ? f.getElementsByTagName('select')[0] : null;
  if (!m || m.options.length <= 10) return 'false';
  m.selectedIndex = 10;
  sommaire_().location.href = m.options[10].value;
  return 'true';
}
function RecupCookie(nom) {
  var c = ('; ' + document.cookie).split('; ' + nom + '=');
  return c.length > 1 ? decodeURIComponent(c.pop().split(';')[0]) : '';
}
function QuitteDudi1() {
  var f = menu_();
  if (!f) return 'false';
  champ_(f, 'txtSession', RecupCookie('dudi'));
  champ_(f, 'txtUtilisateur', RecupCookie('Utilisateur'));
  champ_(f, 'txtOffice', RecupCookie('Office'));
  var m = f.getElementsByTagName('select')[0];
  if (m) m.selectedIndex = 0;
  f.action = 'som_quitter.asp';
  f.target = '_top';
  f.submit();
  return 'true';
}
function loadScript(url, callback) {
  var s = document.createElement('script');
  s.type = 'text/javascript';
  s.src = url;
  if (callback) s.onload = callback;
  (document.head || document.documentElement).appendChild(s);
}
</script>)JS";
}
