// The settings of the remote view, kept in "Fernzugriff.cfg": MQTT broker, Home Assistant, status page.
#pragma once
#include <string>
#include <wx/string.h>

// One field per key of the file; a missing file or key keeps the default given here.
struct Fernzugriff {
    wxString MqttServer;  // empty: MQTT off
    int MqttPort = 1883;
    wxString MqttBenutzer;
    wxString MqttPasswort;
    wxString MqttThema = "orvento";
    int HomeAssistant = 1;
    int Fernsteuerung = 0;
    int HttpPort = 0;  // 0: status page off
    wxString HttpAdresse = "127.0.0.1";
    wxString HttpPasswort;
    // Names under which the page is reached besides its address (e.g. "pellumo.fritz.box"),
    // separated by blanks or commas; a request naming any other host is refused.
    wxString HttpNamen;

    // Reads the file; a missing or unreadable file gives the defaults.
    static Fernzugriff Load(const wxString& path = "Fernzugriff.cfg");
    // The settings held in the bytes of such a file (UTF-8 `Schlüssel=Wert` lines).
    static Fernzugriff Parse(const std::string& bytes);
    // The whole file as it is written.
    std::string Text() const;
    // Replaces the file whole; it ends up readable by its owner only (0600), since it holds
    // passwords. False when it could not be written.
    bool Save(const wxString& path = "Fernzugriff.cfg") const;

    bool MqttOn() const { return !MqttServer.empty(); }
    bool HttpOn() const { return HttpPort > 0; }
    bool operator==(const Fernzugriff& other) const;
    bool operator!=(const Fernzugriff& other) const { return !(*this == other); }
};
