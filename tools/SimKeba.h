// Simulated KEBA P30 charging station on UDP port 7090 with a car behind it.
#pragma once
#include "SimCar.h"
#include "SimDevice.h"
#include "SimPlant.h"
#include <chrono>
#include <string>
#include <deque>
#include <map>
#include <vector>

// Answers "report 1", "2", "3" and "100" in the station's text format, acknowledges every
// command with "TCH-OK :done" and applies it; the car (SimCar) follows the released current
// while the station is enabled. "currtime <mA> <s>" sets a current for this car only: taken
// after the delay (real time, as the pace below), it then stands for "curr" and ends a
// disable; unplugging drops it. Old firmware ("firmware old") refuses it with "TCH-ERR". Answers go, as with the real station, to port 7090 of the sender.
// It holds its clients to the station's programming guide: a datagram within 100 ms of the
// previous one, anything within 2 s after "ena 0", and the same command (not a report) again
// within 5 s are ignored (no effect, no answer) and logged for "violations". Its failsafe
// fires when no "curr", "currtime" or "ena" came within the timeout.
class SimKeba : public SimDevice, public SimCarLoad {
public:
    SimKeba(SimContext& context, const in_addr& address);
    ~SimKeba() override;
    bool Start(std::string& error) override;
    // "car none|plugged|full", "car delay <s>", "car ramp <A/s>", "phases 1..3", "hw <mA>",
    // "firmware old|new", "status", "datagrams", "violations", "strict on|off",
    // "fault none|silence|late [ms]|garbage|truncated|wrongreport|refuse [report N]
    //  [command WORD] [times N]",
    // "delay <ms>", "push now|each|off".
    std::string Control(const std::vector<std::string>& words) override;
    void Settle() override;
    double CarPowerW() const override;

    // The station's state number: 1 not ready, 2 ready, 3 charging.
    int State() const;
    // The answer to one request, before any fault is applied.
    std::string Answer(const std::string& request);

private:
    enum class Car { None, Plugged, Full };
    enum class Fault { None, Silence, Late, Garbage, Truncated, WrongReport, Refuse };
    // Arrival times come from the kernel (SO_TIMESTAMP, the system clock), so the loop's own
    // delays in handling a datagram do not shorten or stretch the gaps it sees.
    using Steady = std::chrono::system_clock;
    struct FaultSetting {
        Fault kind = Fault::None;
        int ms = 50;
        std::string only;  // only this request ("report 2"); empty for every datagram
        std::string word;  // only datagrams with this first word ("display"); empty for all
        int times = -1;    // applications left; -1 for ever
    };

    void Receive();
    std::string Violation(const std::string& request, Steady::time_point now);
    bool Refusing(const std::vector<std::string>& words, const std::string& request);
    bool FaultMeets(const std::string& request) const;
    std::string TakeViolations();
    void Reply(const std::string& request, const sockaddr_in& sender);
    void Send(const std::string& text, sockaddr_in to);
    void SendAfterDelay(const std::string& text, sockaddr_in to, int extraMs = 0);
    void Push();
    void PushOnChange();
    std::string SetPush(const std::string& word);
    void Apply(const std::vector<std::string>& words);
    void Tick(double realSeconds);
    std::string Report1() const;
    std::string Report2() const;
    std::string Report3() const;
    std::string Report100() const;
    int ReleasedMilliamps() const;
    double OfferMilliamps() const;  // what the car may draw: the release, when it may charge
    double DrawnMilliamps() const { return vehicle.DrawnMilliamps(OfferMilliamps()); }
    void TakeTimedCurrent(long milliamps, long delayS);
    void ApplyTimedCurrent(int milliamps);
    void DropTimedCurrent();
    bool Released() const { return enableSys && enableUser; }
    void PlugIn();
    std::string SetFault(const std::vector<std::string>& words);
    std::string SetCar(const std::string& word);
    std::string Status() const;
    std::string TakeDatagrams();

    SimContext& context;
    in_addr address;
    int fd = -1;
    Car car = Car::Plugged;
    int phases = 3;
    int currHW = 32000;  // mA, the station's installed limit
    int currUser = 0;    // mA, set by "curr"
    bool timerSet = false;   // a "currtime" current stands in for currUser
    int currTimer = 0;       // mA, that current
    int pendingTimer = -1;   // loop timer of a "currtime" still in its delay; -1: none
    int pendingCurr = 0;     // mA, its current
    std::chrono::steady_clock::time_point pendingDue{};
    bool oldFirmware = false;  // refuses "currtime" as firmware before it did
    SimCar vehicle;
    bool enableSys = false;
    bool enableUser = true;  // no authorisation needed; "stop" withdraws it, "start" gives it
    int failsafeTimeout = 0;  // s of plant time; 0 = off
    int failsafeCurr = 0;     // mA
    double sinceCommand = 0;  // s of plant time since the last "curr", "currtime" or "ena"
    std::string display;
    std::string rfidTag;
    double energyPresent = 0;  // 0.1 Wh in this session
    double energyTotal = 0;    // 0.1 Wh
    double energyAtStart = 0;  // 0.1 Wh
    long sessionId = 1;
    long plugTime = 0, unplugTime = 0;  // s since the epoch
    std::chrono::steady_clock::time_point bootTime = std::chrono::steady_clock::now();
    FaultSetting fault;
    int answerDelayMs = 0;        // every answer and push leaves this much later
    bool pushEach = false;        // a status push before every answer
    bool haveCommander = false;   // pushes go to whoever commanded the station last
    sockaddr_in commander{};
    int pushedState = -1, pushedPlug = -1;
    double sincePush = 0;         // s of plant time since the last energy push
    std::deque<std::string> datagrams;  // oldest first; the oldest goes when the record is full
    // The guide's pace, on the real clock (the wire's), not the plant's.
    bool strict = true;                  // ignore what breaks the pace (else only log it)
    bool anyArrival = false;
    Steady::time_point lastArrival{};
    Steady::time_point silentUntil{};    // 2 s after "ena 0"
    std::map<std::string, Steady::time_point> commandsTaken;  // by text, for the 5 s rule
    std::deque<std::string> violations;  // "gap 3 ms: report 3", oldest first
    bool failsafeFired = false;          // in this lapse; a "curr", "currtime" or "ena" ends it
    int failsafeFirings = 0;
};
