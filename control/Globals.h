// The plant records, the control and their counters: the control thread's own state.
#pragma once
#include "HausAnlage.h"
#include "NetzAnlage.h"
#include "SessionAnlage.h"
#include "SolarAnlage.h"
#include "SpeicherAnlage.h"
#include "WallboxAnlage.h"
#include "Wechselrichter.h"
#include "cAuto.h"
#include "cRegelung.h"
#include "CONFIG.h"
#include <cstdint>
#include <wx/string.h>

#include "LOGClass.h"
#include "KEBAP30.h"

// Who owns what. The program runs on two threads of its own (plus the toolkit's and the
// remote view's network threads, which only copy messages in and out):
//
// - The control thread (control/ControlThread) owns everything declared in this header: the
//   plant records, the control with its parameters, the counters and energy sums, the station
//   client P30 and the device configuration Anlagenkonfig. It is the only thread that talks
//   to a device. No other thread reads or writes these while it runs.
// - The window's thread (the event loop, app/) owns the windows, their controls, the pictures
//   and the window flags (app/WindowState.h), and the configuration as the user entered it
//   (OrventoFrame::config).
// - The window sees the control's state only as a Snapshot: after each cycle the control
//   thread copies what the window shows into one Snapshot under a short lock, and the event
//   loop takes its own copy (ControlThread::Latest). No lock is held across a device exchange.
// - The window's choices reach the control as messages (ControlThread::Post): a function with
//   copies of the chosen values, run by the control thread at the start of its next run.
// - Before the control thread starts (start-up: the configuration, the last vehicle) and
//   after it has been joined (exit) the window's thread may set these records directly; in
//   tests the test thread plays the control thread and calls ControlThread::RunOnce itself.
// - The logs (clogg) are written from both threads; each entry is one locked append.

extern Wechselrichter WR;
extern SolarAnlage Solar;
extern HausAnlage Haus;
extern SpeicherAnlage Speicher;
extern NetzAnlage Netz;
extern WallboxAnlage WallboxV;
extern SessionAnlage Session;
extern cAuto Auto;
extern cRegelung Regelung;
// The devices and addresses the control reads and commands: a copy of the window's
// OrventoFrame::config, handed over at start and with every saved setup.
extern CONFIG Anlagenkonfig;

extern int32_t SliderValue;      // W, the power limit the user set with the window's slider
extern int32_t RegelCounter;     // cycles since the last successful release
extern int32_t ModbusErrcount;   // consecutive Modbus connection failures
// The energy record being collected (EnergieMinute): its runs and time-weighted sums, W·s.
extern int32_t logcount;
extern double SolarLeistungLog, NetzLeistungLog, SpeicherLeistungLog, HausLeistungLog,
    WallboxVactLeistungLog, WallboxVMaxcurrentLog;

extern LOGClass clogg;
extern KEBAP30 P30;

// Every plant record and counter above back to its value at program start (the control's
// parameters and the configuration excepted): for a simulated run and for tests.
void Startwerte();
