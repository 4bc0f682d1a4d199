// The status page's HTML, CSS and script.
#include "StatusPage.h"
#include "StateValues.h"

namespace {
// Everything is inline because the server's Content-Security-Policy allows only inline script and
// style and connections to this server. The error bar "fehler" starts hidden, and the script shows
// it.
const char kHead[] = R"html(<!DOCTYPE html>
<html lang="de"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>Pellumo</title>
<style>
body{margin:0;font-family:"DejaVu Sans",system-ui,sans-serif;background:#eef1f4;color:#1d2530}
header{background:#1f5f8b;color:#fff;padding:14px 16px;display:flex;justify-content:space-between;align-items:baseline}
header h1{margin:0;font-size:22px;font-weight:600}
#stand{font-size:13px;opacity:.85}
main{padding:10px;display:grid;gap:10px}
section{background:#fff;border-radius:10px;padding:12px 14px;box-shadow:0 1px 3px rgba(0,0,0,.12)}
h2{margin:0 0 8px;font-size:15px;color:#555;font-weight:600;text-transform:uppercase;letter-spacing:.04em}
dl{margin:0;display:grid;grid-template-columns:1fr auto;row-gap:6px;font-size:17px}
dt{color:#444}dd{margin:0;text-align:right;font-weight:600;font-variant-numeric:tabular-nums}
#modus{font-size:26px;font-weight:700;text-align:center;padding:6px;border-radius:8px}
.sonne{background:#fff4c2;color:#7a5a00}.direkt{background:#dbe9ff;color:#1f4f8b}
#fehler{display:none;background:#b3261e;color:#fff;padding:8px 14px;font-size:15px}
.aus{color:#888}
.knopf{font-size:18px;padding:10px 14px;border-radius:8px;border:1px solid #1f5f8b;background:#fff;color:#1f5f8b}
.knopf.an{background:#1f5f8b;color:#fff}
#steuerung div{display:flex;gap:8px;margin-bottom:8px;align-items:center}
#grenze{font-size:18px;width:5em;padding:8px}
#antwort{font-size:14px;color:#555;min-height:1em}
</style></head><body>
<header><h1>Pellumo</h1><span id="stand"></span></header>
<div id="fehler">Keine aktuellen Daten</div>
<main>
<section><h2>Lademodus</h2><div id="modus"></div></section>
)html";

// Only when writes are allowed: the mode's two buttons and the current limit.
const char kControls[] = R"html(<section id="steuerung"><h2>Steuerung</h2>
<div><button class="knopf" id="nurSonne" type="button">Nur Sonne</button>
<button class="knopf" id="direkt" type="button">Direkt</button></div>
<div><label for="grenze">Stromgrenze (A)</label><input id="grenze" type="number" min="6" step="1">
<button class="knopf" id="setzen" type="button">Setzen</button></div>
<div id="antwort"></div></section>
)html";

// Ends in the middle of a statement, "const initial = ". StatusPageHtml appends the state's JSON
// right after it, and kTail begins with the ";" that closes it. Each dd's id is a key of
// StateJson, which is how zeige fills it by name.
const char kBody[] = R"html(
<section><h2>Anlage</h2><dl>
<dt>Solar</dt><dd id="pvPower"></dd>
<dt>Haus</dt><dd id="homePower"></dd>
<dt id="netzName">Netz</dt><dd id="gridPower"></dd>
<dt id="batterieName">Batterie</dt><dd id="batteryPower"></dd>
<dt>Ladestand Batterie</dt><dd id="batterySoc"></dd>
</dl></section>
<section><h2>Wallbox</h2><dl>
<dt>Fahrzeug</dt><dd id="vehicle"></dd>
<dt>Verbunden</dt><dd id="connected"></dd>
<dt>Lädt</dt><dd id="charging"></dd>
<dt>Ladeleistung</dt><dd id="chargePower"></dd>
<dt>Ladestrom</dt><dd id="offeredCurrent"></dd>
<dt>Stromgrenze</dt><dd id="maxCurrent"></dd>
<dt>Status</dt><dd id="stationStatus"></dd>
</dl></section>
<section><h2>Ladesitzung</h2><dl>
<dt>Geladen</dt><dd id="sessionEnergy"></dd>
<dt>davon aus dem Netz</dt><dd id="sessionGridEnergy"></dd>
<dt>Solaranteil</dt><dd id="sessionSolarPercentage"></dd>
</dl></section>
</main>
<script>
"use strict";
const initial = )html";

// Appended after kTail, so it can use setze, hole and initial. The bodies match what the server's
// Command reads: {"mode":...} or {"maxCurrent": mA}. The header and same-origin credentials are
// what FromThePage demands. Typing 16 sends 16000, and anything below 6 sends nothing. After an
// answer, the state is fetched again 500 ms later to show the result.
const char kWrite[] = R"html(
function sende(pfad,daten){
  fetch(pfad,{method:"POST",cache:"no-store",credentials:"same-origin",
    headers:{"Content-Type":"application/json"},body:JSON.stringify(daten)})
    .then(r=>{setze("antwort",r.ok?"gesendet":"abgelehnt ("+r.status+")");setTimeout(hole,500);})
    .catch(()=>setze("antwort","nicht gesendet"));
}
document.getElementById("nurSonne").onclick=()=>sende("/api/mode",{mode:"sonne"});
document.getElementById("direkt").onclick=()=>sende("/api/mode",{mode:"direkt"});
document.getElementById("setzen").onclick=()=>{
  const a=Number(document.getElementById("grenze").value);
  if(a>=6)sende("/api/maxCurrent",{maxCurrent:Math.round(a*1000)});
};
const feld=document.getElementById("grenze");
feld.max=Math.trunc(initial.maxCurrentLimit/1000);feld.value=Math.trunc(initial.maxCurrent/1000);
)html";

// The script's last part, shown on every page. It formats values, judges freshness and polls
// "/api/state" every 2 s. Any failed or non-OK fetch shows the warning bar.
const char kTail[] = R"html(;
/* A value not read yet is null and shows as a dash, never as 0. */
function zahl(v){return v==null?"–":Math.trunc(v).toLocaleString("de-DE");}
function watt(v){return v==null?"–":zahl(v)+" W";}
function kwh(v){return v==null?"–":(v/1000).toLocaleString("de-DE",{minimumFractionDigits:2,maximumFractionDigits:2})+" kWh";}
function ampere(v){return v==null?"–":(v/1000).toLocaleString("de-DE",{maximumFractionDigits:1})+" A";}
function ja(v){return v==null?"–":v?"ja":"nein";}
function setze(id,text){document.getElementById(id).textContent=text;}
/* Stale when the program says its readings are old, or when its stamp has not moved for 10 s,
   counted on this device's own clock: a phone and the program may disagree about the time. */
let zuletzt=0,seit=performance.now();
function zeige(s){
  if(s.updated!==zuletzt){zuletzt=s.updated;seit=performance.now();}
  const frisch=s.current&&s.updated>0&&performance.now()-seit<10000;
  document.getElementById("fehler").style.display=frisch?"none":"block";
  if(s.updated<=0){setze("stand","noch keine Daten");return;}
  setze("stand","Stand "+new Date(s.updated*1000).toLocaleTimeString("de-DE"));
  const m=document.getElementById("modus");
  m.textContent=s.mode==="direkt"?"Direkt":"Nur Sonne";m.className=s.mode==="direkt"?"direkt":"sonne";
  for(const [id,an] of [["nurSonne",s.mode!=="direkt"],["direkt",s.mode==="direkt"]]){
    const k=document.getElementById(id);if(k)k.className="knopf"+(an?" an":"");}
  setze("pvPower",watt(s.pvPower));setze("homePower",watt(s.homePower));
  setze("netzName",s.gridPower<0?"Netz (Einspeisung)":"Netz (Bezug)");setze("gridPower",watt(Math.abs(s.gridPower)));
  setze("batterieName",s.batteryPower<0?"Batterie (lädt)":"Batterie (entlädt)");setze("batteryPower",watt(Math.abs(s.batteryPower)));
  setze("batterySoc",s.batterySoc==null?"–":zahl(s.batterySoc)+" %");
  setze("vehicle",s.vehicle||"–");setze("connected",ja(s.connected));setze("charging",ja(s.charging));
  setze("chargePower",watt(s.chargePower));setze("offeredCurrent",ampere(s.offeredCurrent));
  setze("maxCurrent",ampere(s.maxCurrent));setze("stationStatus",s.stationStatus||"–");
  setze("sessionEnergy",kwh(s.sessionEnergy));setze("sessionGridEnergy",kwh(s.sessionGridEnergy));
  setze("sessionSolarPercentage",s.sessionSolarPercentage==null?"–":zahl(s.sessionSolarPercentage)+" %");
}
function hole(){
  fetch("/api/state",{cache:"no-store",credentials:"same-origin"})
    .then(r=>{if(!r.ok)throw new Error(r.status);return r.json();})
    .then(zeige)
    .catch(()=>{document.getElementById("fehler").style.display="block";});
}
zeige(initial);
setInterval(hole,2000);
)html";

// Closes the script element opened in kBody.
const char kEnd[] = "</script></body></html>\n";
}  // namespace

// Assembly order: head, controls if steuerbar, body up to "const initial = ", the escaped state
// JSON, tail, write script if steuerbar, end. ScriptSafe is needed because the JSON lands inside a
// script element.
std::string StatusPageHtml(const RemoteState& state, bool steuerbar) {
    std::string page = kHead;
    if (steuerbar) page += kControls;
    page += kBody + ScriptSafe(StateJson(state)) + kTail;
    if (steuerbar) page += kWrite;
    return page + kEnd;
}
