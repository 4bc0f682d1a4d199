// Charging station record: the station's state as last reported.
#pragma once
#include <cstdint>
#include <wx/string.h>

// Written by the station clients and by the charge control; shown by the station window.
class WallboxAnlage {
public:
    wxString inMessage;
    wxString restMessage;
    wxString Product;
    wxString Serial;
    wxString Firmware;
    bool ComModul = false;
    double UpTime = 0;        // s
    int32_t State = 0;        // 3 = charging
    bool entsperrt = false;   // charging released at the station
    int32_t plug = 0;         // >= 5 vehicle connected, >= 7 connected and locked
    bool notReady = false;
    bool charging = false;
    bool AutoVerbunden = false;
    bool SteckerVerriegelt = false;
    bool Ladefreigabe = false;
    bool LadefreigabeUDP = false;
    double Maxcurrent = 0;      // mA
    double MaxcurrentHW = 0;    // mA
    double MaxcurrentUser = 0;  // mA
    double currFS = 0;          // mA
    double timoFS = 0;          // s
    double currTimer = 0;       // mA
    double timoCT = 0;          // s
    double SetenergyLimit = 0;
    double Spannung1 = 0, Spannung2 = 0, Spannung3 = 0;  // V
    double Strom1 = 0, Strom2 = 0, Strom3 = 0;           // mA
    double actLeistung = 0;     // W
    double EnergieSession = 0;  // Wh
    double Energietotal = 0;    // Wh
    wxString SessionID;  // the station's identity of its current or last session
    wxString Estart;
    wxString Epress;
    double started_s = 0;
    double ended_s = 0;
    double started = 0;
    double ended = 0;
    double grund = 0;
    wxString RFID_Tag;
    wxString RFID_Class;
    int32_t Status = 0;
    int32_t Errorcount = 0;
};
