// The status page's HTML, CSS and script.
#include "StatusPage.h"
#include "StateValues.h"

namespace {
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
</style></head><body>
<header><h1>Pellumo</h1><span id="stand"></span></header>
<div id="fehler">Keine aktuellen Daten</div>
<main>
<section><h2>Lademodus</h2><div id="modus"></div></section>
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

const char kTail[] = R"html(;
function zahl(v){return Math.trunc(v).toLocaleString("de-DE");}
function watt(v){return zahl(v)+" W";}
function kwh(v){return (v/1000).toLocaleString("de-DE",{minimumFractionDigits:2,maximumFractionDigits:2})+" kWh";}
function ampere(v){return (v/1000).toLocaleString("de-DE",{maximumFractionDigits:1})+" A";}
function setze(id,text){document.getElementById(id).textContent=text;}
/* Stale when the program's stamp has not moved for 10 s, counted on this device's own clock:
   a phone and the program may disagree about the time of day. */
let zuletzt=0,seit=performance.now();
function zeige(s){
  if(s.updated!==zuletzt){zuletzt=s.updated;seit=performance.now();}
  const frisch=s.updated>0&&performance.now()-seit<10000;
  document.getElementById("fehler").style.display=frisch?"none":"block";
  if(s.updated<=0){setze("stand","noch keine Daten");return;}
  setze("stand","Stand "+new Date(s.updated*1000).toLocaleTimeString("de-DE"));
  const m=document.getElementById("modus");
  m.textContent=s.mode==="direkt"?"Direkt":"Nur Sonne";m.className=s.mode==="direkt"?"direkt":"sonne";
  setze("pvPower",watt(s.pvPower));setze("homePower",watt(s.homePower));
  setze("netzName",s.gridPower<0?"Netz (Einspeisung)":"Netz (Bezug)");setze("gridPower",watt(Math.abs(s.gridPower)));
  setze("batterieName",s.batteryPower<0?"Batterie (lädt)":"Batterie (entlädt)");setze("batteryPower",watt(Math.abs(s.batteryPower)));
  setze("batterySoc",zahl(s.batterySoc)+" %");
  setze("vehicle",s.vehicle||"–");setze("connected",s.connected?"ja":"nein");setze("charging",s.charging?"ja":"nein");
  setze("chargePower",watt(s.chargePower));setze("offeredCurrent",ampere(s.offeredCurrent));
  setze("maxCurrent",ampere(s.maxCurrent));setze("stationStatus",s.stationStatus||"–");
  setze("sessionEnergy",kwh(s.sessionEnergy));setze("sessionGridEnergy",kwh(s.sessionGridEnergy));
  setze("sessionSolarPercentage",zahl(s.sessionSolarPercentage)+" %");
}
function hole(){
  fetch("/api/state",{cache:"no-store",credentials:"same-origin"})
    .then(r=>{if(!r.ok)throw new Error(r.status);return r.json();})
    .then(zeige)
    .catch(()=>{document.getElementById("fehler").style.display="block";});
}
zeige(initial);
setInterval(hole,2000);
</script></body></html>
)html";
}  // namespace

std::string StatusPageHtml(const RemoteState& state) {
    return std::string(kHead) + StateJson(state) + kTail;
}
