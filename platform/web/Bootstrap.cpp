/*
 * Supplies the script that turns DOM events into JSON reports and lets local pages use host
 * objects as if they were script objects. For events, setEvents() stores pairs of id and event
 * name, and report() looks up the pair when an event arrives. For the bridge, property reads,
 * writes and calls on a proxy all end in call(), a synchronous POST whose answer becomes a plain
 * value, another proxy or a thrown Error. The tags $u, $d, $a, $o and $w form the wire format, so
 * marshal(), unmarshal() and the code answering the requests must change together.
 */
#include "platform/web/Internal.h"

namespace web::detail {

// Runs first in every document. Element events by id (delegated at the
// document, reported through the binding "tavikEvent"), and, in local
// documents only, the bridge: window.external, ActiveXObject and VBArray.
// The suite checks every request again by its frame's address.
const std::string& bootstrapScript()
{
    // The guard on window.__tavik makes a second run in the same document do nothing. setEvents()
    // replaces the whole table but leaves listeners in place, one per event name; report() ignores
    // names no longer in the table. It climbs from the target to the nearest ancestor with a
    // registered id and reports that one only; an entry with an empty id catches events that
    // matched none. Dates travel as days in local time with 1970-01-01 as 25569, so noon on
    // 1970-01-02 is 25570.5. The raw string ends at its JS delimiter, which the script text must
    // not contain.
    static const std::string kScript = R"JS((function () {
  if (window.__tavik) return;
  var T = {};
  Object.defineProperty(window, '__tavik', {value: T});
  T.events = {};
  T.listening = {};
  T.setEvents = function (list) {
    T.events = {};
    list.forEach(function (p) {
      (T.events[p[1]] = T.events[p[1]] || {})[p[0]] = true;
      if (!T.listening[p[1]]) {
        T.listening[p[1]] = true;
        document.addEventListener(p[1], function (ev) { T.report(ev); }, true);
      }
    });
  };
  T.report = function (ev) {
    var ids = T.events[ev.type];
    if (!ids || !window.tavikEvent) return;
    for (var n = ev.target; n && n.nodeType === 1; n = n.parentNode) {
      if (n.id && ids[n.id]) {
        window.tavikEvent(JSON.stringify({id: n.id, name: ev.type, x: ev.clientX | 0, y: ev.clientY | 0,
          sx: ev.screenX | 0, sy: ev.screenY | 0, b: ev.button | 0,
          m: (ev.ctrlKey ? 1 : 0) | (ev.shiftKey ? 2 : 0) | (ev.altKey ? 4 : 0), k: ev.keyCode | 0,
          v: n.value === undefined ? (n.getAttribute('value') || '') : String(n.value)}));
        return;
      }
    }
    if (ids['']) window.tavikEvent(JSON.stringify({id: '', name: ev.type, x: ev.clientX | 0, y: ev.clientY | 0,
      sx: ev.screenX | 0, sy: ev.screenY | 0, b: ev.button | 0,
      m: (ev.ctrlKey ? 1 : 0) | (ev.shiftKey ? 2 : 0) | (ev.altKey ? 4 : 0), k: ev.keyCode | 0}));
  };
  T.docHtml = function () {
    var d = document, s = '';
    if (d.doctype) s = new XMLSerializer().serializeToString(d.doctype);
    if (d.documentElement) s += d.documentElement.outerHTML;
    s = s.substring(0, 60000);
    var m = /<\/head>/i.exec(s);
    return (m ? s.substring(0, m.index + m[0].length) : '') + (d.body ? d.body.outerHTML : '');
  };
  if (location.protocol !== 'file:') return;
  var BRIDGE = 'http://tavik-bridge.invalid/call';
  var proxies = {};
  function days(date) { return (date.getTime() - date.getTimezoneOffset() * 60000) / 86400000 + 25569; }
  function marshal(v) {
    if (v === undefined) return {$u: 1};
    if (v === null || typeof v === 'number' || typeof v === 'string' || typeof v === 'boolean') return v;
    if (v === window || v === document)
      return {$w: v === window ? 'window' : 'document', url: location.href, title: document.title, html: T.docHtml()};
    if (v.__tavikObject) return {$o: v.__tavikObject};
    if (v instanceof Date) return {$d: days(v)};
    if (Array.isArray(v)) return {$a: v.map(marshal)};
    if (v instanceof VBArray) return {$a: v.a.map(marshal)};
    return {$u: 1};
  }
  function marshalArgs(args) { return Array.prototype.map.call(args, marshal); }
  function unmarshal(v) {
    if (v === null || typeof v !== 'object') return v;
    if ('$u' in v) return undefined;
    if ('$d' in v) {
      var u = new Date(Math.round((v.$d - 25569) * 86400000));
      return new Date(u.getTime() + u.getTimezoneOffset() * 60000);
    }
    if ('$a' in v) return v.$a.map(unmarshal);
    if ('$o' in v) return proxy(v);
    return v;
  }
  function call(req) {
    var x = new XMLHttpRequest();
    x.open('POST', BRIDGE, false);
    x.setRequestHeader('Content-Type', 'text/plain;charset=UTF-8');
    x.send(JSON.stringify(req));
    var r;
    try { r = JSON.parse(x.responseText); } catch (e) { r = {ok: false, hr: -2147467259, text: 'Appel refusé'}; }
    if (!r.ok) {
      var err = new Error(r.text);
      err.number = r.hr;
      err.description = r.text;
      throw err;
    }
    return unmarshal(r.value);
  }
  function proxy(d) {
    var id = d.$o;
    if (proxies[id]) return proxies[id];
    var members = {};
    (d.m || []).forEach(function (m) { members[m[0].toLowerCase()] = m; });
    var value = function () {
      try { return call({op: 'get', obj: id, name: '', args: []}); } catch (e) { return '[object]'; }
    };
    var p = new Proxy(function () {}, {
      get: function (t, k) {
        if (k === '__tavikObject') return id;
        if (k === Symbol.toPrimitive || k === 'valueOf' || k === 'toString') return value;
        if (typeof k !== 'string') return undefined;
        var m = members[k.toLowerCase()];
        if (!m) return undefined;
        var kinds = m[1], params = m[2], optional = m[3];
        if ((kinds & 1) || params > optional)
          return function () {
            return call({op: (kinds & 1) ? 'call' : 'get', obj: id, name: k, args: marshalArgs(arguments)});
          };
        return call({op: 'get', obj: id, name: k, args: []});
      },
      set: function (t, k, v) { call({op: 'put', obj: id, name: String(k), args: [marshal(v)]}); return true; },
      apply: function (t, self, args) { return call({op: 'call', obj: id, name: '', args: marshalArgs(args)}); },
      has: function (t, k) { return typeof k === 'string' && !!members[k.toLowerCase()]; }
    });
    proxies[id] = p;
    return p;
  }
  window.ActiveXObject = function (progId) { return call({op: 'create', progId: String(progId)}); };
  window.VBArray = function VBArray(a) {
    if (!(this instanceof VBArray)) return new VBArray(a);
    this.a = Array.isArray(a) ? a : [];
  };
  VBArray.prototype.toArray = function () { return this.a.slice(); };
  VBArray.prototype.getItem = function (i) { return this.a[i]; };
  VBArray.prototype.lbound = function () { return 0; };
  VBArray.prototype.ubound = function () { return this.a.length - 1; };
  VBArray.prototype.dimensions = function () { return 1; };
  var external = null;
  Object.defineProperty(window, 'external', {configurable: true, get: function () {
    if (!external) external = call({op: 'external'});
    return external;
  }});
})();)JS";
    // The reference stays valid until the program's statics are destroyed. In the script, proxies
    // are kept by object id, so the same host object gives the same proxy and compares equal to
    // itself. Member names are looked up in lower case. Reading a member that is a method, or that
    // has required parameters, gives a function and sends nothing yet; other known members are
    // fetched at once, and unknown ones read as undefined. window.external is fetched at its first
    // use and then kept; if that request throws, the next use tries again.
    return kScript;
}

}  // namespace web::detail
