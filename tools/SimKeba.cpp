// Simulated KEBA P30 charging station: reports, commands, a car, faults and a datagram record.
#include "SimKeba.h"
#include "SimLoop.h"
#include "SimNet.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
// Start binds this port, and Send also forces it as the destination port of every reply and push.
constexpr uint16_t Port = 7090;
constexpr double PhaseVolts = 230;
constexpr size_t MaxRecorded = 10000;  // datagrams kept for "datagrams"; older ones dropped
constexpr int MaxPerSettle = 1024;      // datagrams handled in one go, so the loop stays live
constexpr auto MinGap = std::chrono::milliseconds(100);       // between any two datagrams
// After an accepted "ena 0", any datagram that arrives before this has passed is logged as a
// "silence" violation.
constexpr auto SilenceAfterDisable = std::chrono::milliseconds(2000);
constexpr auto MinRepeat = std::chrono::milliseconds(5000);   // between two of the same command
// Carries its own quotes, since the report builders insert values verbatim.
const char* const Serial = "\"18347512\"";
const char* const Ack = "TCH-OK :done";

// Runs during static initialisation and makes "--keba <address>" and the "keba ..." control
// commands known; nothing reads the flag itself.
const bool registered = RegisterSimDevice(
    "keba", "KEBA P30 charging station, UDP port 7090",
    [](SimContext& context, const in_addr& address) -> std::unique_ptr<SimDevice> {
        return std::make_unique<SimKeba>(context, address);
    });

// Decimal only. The whole text must be consumed and the value must lie in low..high inclusive, so
// "12a", "" or "+" fail and leave value untouched.
bool ParseInt(const std::string& text, long low, long high, long& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// Splits at any run of whitespace, so Apply sees "curr  8000" the same as "curr 8000", while
// Answer, Violation and FaultMeets compare the raw text.
std::vector<std::string> Split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
// Rounds to the nearest integer with halves away from zero, so 2.5 gives "3".
std::string Number(double value) { return std::to_string(std::lround(value)); }

// The station's report format: an opening brace line, one `"key": value` line per entry with
// a comma after all but the last, a closing brace line.
std::string ReportText(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = "{\n";
    for (size_t i = 0; i < entries.size(); ++i)
        text += "\"" + entries[i].first + "\": " + entries[i].second +
                (i + 1 < entries.size() ? ",\n" : "\n");
    return text + "}\n";
}

// A status push of the station: one value in the report format, {"State": 3}.
std::string PushText(const std::string& key, double value) {
    return "{\n\"" + key + "\": " + Number(value) + "\n}\n";
}

// A datagram as a C-like quoted string, so a test sees every byte, blanks included.
std::string Escaped(const std::string& bytes) {
    // Quote and backslash get a leading backslash and printable ASCII stays as it is. Every other
    // byte becomes \x with two upper-case hex digits, so a newline shows as \x0A.
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "\"";
    for (const unsigned char c : bytes) {
        if (c == '"' || c == '\\') text += std::string("\\") + char(c);
        else if (c >= 32 && c < 127) text += char(c);
        else text += std::string("\\x") + digits[c >> 4] + digits[c & 15];
    }
    return text + "\"";
}
// One datagram and the moment the kernel received it (left as it was when none came along).
ssize_t ReceiveStamped(int fd, char* buffer, size_t size, sockaddr_in& sender,
                       std::chrono::system_clock::time_point& arrival) {
    // The control buffer has room for one timeval, the SCM_TIMESTAMP message the kernel attaches
    // because Start sets SO_TIMESTAMP.
    iovec part{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timeval))];
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(fd, &message, 0);
    // On failure arrival is left unchanged and the error goes back to the caller.
    if (got < 0) return got;
    // Other control messages are skipped; without a timestamp the caller's arrival stands.
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMP) continue;
        timeval stamp{};
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        arrival = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(stamp.tv_sec) + std::chrono::microseconds(stamp.tv_usec)));
    }
    return got;
}
}  // namespace

// Joins the plant as a car load and the loop's tick at construction, before Start binds anything,
// and opens the first session through PlugIn.
SimKeba::SimKeba(SimContext& context, const in_addr& address)
    : context(context), address(address) {
    context.plant.AddCarLoad(this);
    context.loop.OnTick([this](double realSeconds) { Tick(realSeconds); });
    PlugIn();
}

SimKeba::~SimKeba() {
    // Cancels a pending currtime timer first, so its callback cannot run after the object is gone.
    DropTimedCurrent();
    if (fd < 0) return;
    context.loop.Unwatch(fd);
    close(fd);
}

bool SimKeba::Start(std::string& error) {
    fd = BindUdp(address, Port, error);
    if (fd < 0) return false;
    const int on = 1;
    // Kernel arrival stamps keep the pace checks in Violation independent of how late the loop
    // reads the socket.
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
    context.loop.Watch(fd, POLLIN, [this](short) { Receive(); });
    return true;
}

void SimKeba::Settle() { Receive(); }

void SimKeba::Receive() {
    // Stops at the first failed receive or after MaxPerSettle datagrams, so a flood cannot starve
    // the loop; any remaining datagrams stay queued in the socket.
    for (int round = 0; round < MaxPerSettle && fd >= 0; ++round) {
        char buffer[2048];
        sockaddr_in sender{};
        // Kept as the arrival time when the kernel adds no timestamp.
        Steady::time_point arrival = Steady::now();
        const ssize_t got = ReceiveStamped(fd, buffer, sizeof buffer, sender, arrival);
        if (got < 0) return;
        const std::string request(buffer, size_t(got));
        // The datagram record and the violations list each keep the newest MaxRecorded entries and
        // drop the oldest.
        if (datagrams.size() >= MaxRecorded) datagrams.pop_front();
        datagrams.push_back(request);
        // Every datagram is recorded and checked. Only in strict mode does a violation stop it
        // from being applied and answered.
        const std::string broken = Violation(request, arrival);
        if (!broken.empty()) {
            if (violations.size() >= MaxRecorded) violations.pop_front();
            violations.push_back(broken + ": " + request);
            if (strict) continue;  // dropped, as a real station may drop it
        }
        const std::vector<std::string> words = Split(request);
        // A refused command gets an error reply but changes neither the station's state nor the
        // commander.
        if (Refusing(words, request)) {
            SendAfterDelay("TCH-ERR:refused\n", sender);
            continue;
        }
        Apply(words);
        // Like the real station: status pushes go to the last sender of a command.
        if (!words.empty() && words[0] != "report") {
            commander = sender;
            haveCommander = true;
        }
        // With push "each", the status pushes go out before the reply to the request itself.
        if (pushEach) Push();
        Reply(request, sender);
    }
}

// What the datagram arriving now breaks of the guide's pace; "" when it keeps it. Every arrival
// counts for the gap; only a datagram that was taken starts a silence or counts as a repeat.
std::string SimKeba::Violation(const std::string& request, Steady::time_point now) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    // A prefix test on the raw text, so "report 2" and "reports" both count as reports and are
    // exempt from the repeat rule and its record.
    const bool report = request.rfind("report", 0) == 0;
    std::string why;
    const auto gap = now - lastArrival;
    const auto earlier = commandsTaken.find(request);
    // Checks gap, then silence, then repeat, and names only the first broken rule. Example: "curr
    // 8000" taken at 0 s and sent again at 3 s breaks neither gap nor silence but gives "repeat
    // after 3000 ms".
    if (anyArrival && gap < MinGap)
        why = "gap " + std::to_string(duration_cast<milliseconds>(gap).count()) + " ms";
    else if (anyArrival && now < silentUntil)
        why = "silence";
    else if (!report && earlier != commandsTaken.end() && now - earlier->second < MinRepeat)
        why = "repeat after " +
              std::to_string(duration_cast<milliseconds>(now - earlier->second).count()) + " ms";
    // Updated even for a violating datagram, so each datagram of a burst under 100 ms apart is
    // reported against the one just before it.
    anyArrival = true;
    lastArrival = now;
    if (!why.empty()) return why;
    // Only a request taken without violation is remembered for repeats, keyed by its full text,
    // and only an exact "ena 0" opens the silence.
    if (!report) commandsTaken[request] = now;
    if (request == "ena 0") silentUntil = now + SilenceAfterDisable;
    return "";
}

// The "refuse" fault: a command (never a report) is answered "TCH-ERR" and not applied.
bool SimKeba::Refusing(const std::vector<std::string>& words, const std::string& request) {
    // A times of 0 means the fault is used up; a negative count is never decremented and so never
    // runs out.
    if (fault.kind != Fault::Refuse || fault.times == 0) return false;
    if (words.empty() || words[0] == "report") return false;
    if (!FaultMeets(request)) return false;
    if (fault.times > 0) --fault.times;
    return true;
}

bool SimKeba::FaultMeets(const std::string& request) const {
    // Each filter that is set must pass: "only" against the whole request, "word" against the text
    // up to the first blank, so word "curr" meets "curr 8000".
    if (!fault.only.empty() && fault.only != request) return false;
    return fault.word.empty() || request.substr(0, request.find(' ')) == fault.word;
}

int SimKeba::ReleasedMilliamps() const {
    if (!Released()) return 0;
    // A currtime current, once it has taken effect, overrides the user's current. Either is capped
    // by the hardware limit: timer 10000 with HW 16000 gives 10000.
    const int current = timerSet ? currTimer : currUser;
    return current < currHW ? current : currHW;
}

double SimKeba::OfferMilliamps() const {
    // An unplugged or full car gets no offer, and neither does a release below 6 A: 5000 mA
    // released yields 0.
    if (car != Car::Plugged || ReleasedMilliamps() < 6000) return 0;
    return ReleasedMilliamps();
}

// Charging (3) once the car has asked for charge after its start delay; ready (2) before.
int SimKeba::State() const {
    if (car == Car::None) return 1;
    if (!Released()) return 1;
    // A full car with a release stays at 2, since its offer is 0 and Charging(0) is false.
    return vehicle.Charging(OfferMilliamps()) ? 3 : 2;
}

double SimKeba::CarPowerW() const {
    if (State() != 3) return 0;
    // Phases times 230 V times amps: 3 phases at 16000 mA give 3 × 230 × 16 = 11040 W.
    return phases * PhaseVolts * DrawnMilliamps() / 1000.0;
}

// "currtime": the failsafe hears from the program at once; the current waits for its delay,
// and a newer one replaces one still waiting.
void SimKeba::TakeTimedCurrent(long milliamps, long delayS) {
    sinceCommand = 0;
    failsafeFired = false;
    // Cancelling any earlier pending current means only the newest currtime can take effect. A
    // delay of 0 applies the current at once without a timer.
    if (pendingTimer >= 0) context.loop.Cancel(pendingTimer);
    pendingTimer = -1;
    if (delayS <= 0) return ApplyTimedCurrent(int(milliamps));
    pendingCurr = int(milliamps);
    // Kept only so report 2 can show the remaining delay in Tmo CT.
    pendingDue = std::chrono::steady_clock::now() + std::chrono::seconds(delayS);
    // milliamps is captured by value. The timer id is cleared before applying, so Report2 stops
    // showing a pending current.
    pendingTimer = context.loop.After(int(delayS * 1000), [this, milliamps] {
        pendingTimer = -1;
        ApplyTimedCurrent(int(milliamps));
    });
}

// As the guide has it: the timed current also ends a disable made with "ena 0".
void SimKeba::ApplyTimedCurrent(int milliamps) {
    timerSet = true;
    currTimer = milliamps;
    enableSys = true;
}

void SimKeba::DropTimedCurrent() {
    // Used on failsafe, unplug and destruction; afterwards ReleasedMilliamps falls back to
    // currUser.
    if (pendingTimer >= 0) context.loop.Cancel(pendingTimer);
    pendingTimer = -1;
    timerSet = false;
    currTimer = 0;
}

void SimKeba::PlugIn() {
    // The new session starts from the lifetime energy, so E start plus E pres keeps pace with E
    // total while the car stays plugged in.
    ++sessionId;
    plugTime = long(std::time(nullptr));
    unplugTime = 0;
    energyPresent = 0;
    energyAtStart = energyTotal;
}

// The car's energy over plant time, and the failsafe: without "curr" or "ena" for the
// failsafe timeout the station falls back to the failsafe current.
void SimKeba::Tick(double realSeconds) {
    // Loop time scaled by the plant speed; every duration below is in plant seconds.
    const double seconds = realSeconds * context.plant.speed;
    vehicle.Follow(OfferMilliamps(), seconds);
    // Energy in 0.1 Wh: 11040 W for 1 s adds 11040 / 3600 × 10 ≈ 30.7.
    const double tenthWh = CarPowerW() * seconds / 3600.0 * 10.0;
    energyPresent += tenthWh;
    energyTotal += tenthWh;
    sinceCommand += seconds;
    // As the real station: the failsafe current replaces the user's current once per lapse.
    if (failsafeTimeout > 0 && sinceCommand > failsafeTimeout && !failsafeFired) {
        DropTimedCurrent();
        currUser = failsafeCurr;
        failsafeFired = true;
        ++failsafeFirings;
    }
    // sincePush grows whether or not the car charges, so the first E pres push can come right
    // after charging begins.
    sincePush += seconds;
    PushOnChange();
}

// The station tells its last commander of every change of state or plug, and of the session
// energy every few seconds while it charges.
void SimKeba::PushOnChange() {
    // Nothing is sent, and nothing is recorded as pushed, until some command has named a
    // commander.
    if (!haveCommander) return;
    const int plug = car == Car::None ? 0 : 7;
    if (State() != pushedState) SendAfterDelay(PushText("State", State()), commander);
    if (plug != pushedPlug) SendAfterDelay(PushText("Plug", plug), commander);
    pushedState = State();
    pushedPlug = plug;
    // Energy is pushed at most once per 5 plant seconds, and only while the car charges.
    if (State() == 3 && sincePush >= 5) {
        SendAfterDelay(PushText("E pres", energyPresent), commander);
        sincePush = 0;
    }
}

void SimKeba::Push() {
    if (!haveCommander) return;
    // Sends both values whether or not they changed, and leaves the change tracking of
    // PushOnChange untouched.
    SendAfterDelay(PushText("State", State()), commander);
    SendAfterDelay(PushText("E pres", energyPresent), commander);
}

void SimKeba::Apply(const std::vector<std::string>& words) {
    if (words.empty()) return;
    // Commands with malformed or out-of-range values change nothing. Answer alone decides the
    // reply, and it checks only failsafe and currtime.
    long value = 0, current = 0;
    const std::string& name = words[0];
    if (name == "ena" && words.size() >= 2 && ParseInt(words[1], 0, 1, value)) {
        enableSys = value == 1;
        sinceCommand = 0;
        failsafeFired = false;
    } else if (name == "curr" && words.size() >= 2 && ParseInt(words[1], 0, 63000, value) &&
               (value == 0 || value >= 6000)) {
        // curr takes 0 or 6000..63000 mA; values from 1 to 5999 are ignored.
        currUser = int(value);
        sinceCommand = 0;
        failsafeFired = false;
    } else if (name == "currtime" && !oldFirmware && words.size() >= 3 &&
               ParseInt(words[1], 0, 63000, value) && (value == 0 || value >= 6000) &&
               ParseInt(words[2], 0, 860400, current)) {
        // The second number is the delay in seconds, up to 860400.
        TakeTimedCurrent(value, current);
    } else if (name == "failsafe" && words.size() >= 3 && ParseInt(words[1], 0, 600, value) &&
               (value == 0 || value >= 10) && ParseInt(words[2], 0, 63000, current)) {
        // The station takes a failsafe timeout of 0 (off) or 10 ... 600 s only.
        failsafeTimeout = int(value);
        failsafeCurr = int(current);
        sinceCommand = 0;
        failsafeFired = false;
    } else if (name == "display" && words.size() >= 5) {
        display.clear();
        // Only the words after the fifth are kept, joined by single blanks: "display 0 0 0 0 Hello
        // world" shows "Hello world".
        for (size_t i = 5; i < words.size(); ++i) display += (i > 5 ? " " : "") + words[i];
    } else if (name == "start" && words.size() >= 2) {
        enableUser = true;
        // The second word is kept as the RFID tag that report 100 shows.
        rfidTag = words[1];
    } else if (name == "stop") {
        enableUser = false;
    }
}

std::string SimKeba::Answer(const std::string& request) {
    // Report requests must match exactly; any other text starting with "report" is an unknown
    // report.
    if (request == "report 1") return Report1();
    if (request == "report 2") return Report2();
    if (request == "report 3") return Report3();
    if (request == "report 100") return Report100();
    if (request.rfind("report", 0) == 0) return "TCH-ERR:unknown report\n";
    const std::vector<std::string> words = Split(request);
    long timeout = 0;
    // Rejects a failsafe that lacks its current or has a timeout other than 0 or 10..600; the
    // current itself is not checked here.
    if (!words.empty() && words[0] == "failsafe" &&
        (words.size() < 3 || !ParseInt(words[1], 0, 600, timeout) || (timeout > 0 && timeout < 10)))
        return "TCH-ERR:failsafe timeout 0 or 10..600\n";
    if (!words.empty() && words[0] == "currtime") {
        long value = 0, delay = 0;
        if (oldFirmware) return "TCH-ERR:unknown command\n";
        if (words.size() < 3 || !ParseInt(words[1], 0, 63000, value) ||
            (value > 0 && value < 6000) || !ParseInt(words[2], 0, 860400, delay))
            return "TCH-ERR:currtime 0 or 6000..63000 mA, delay 0..860400 s\n";
    }
    // Every other request is acknowledged, whether or not it is a known command.
    return Ack;
}

void SimKeba::Reply(const std::string& request, const sockaddr_in& sender) {
    std::string text = Answer(request);
    // Refuse is left out because Receive has already handled it before the request was applied.
    const bool applies = fault.kind != Fault::None && fault.kind != Fault::Refuse &&
                         fault.times != 0 && FaultMeets(request);
    if (applies) {
        if (fault.times > 0) --fault.times;
        switch (fault.kind) {
        // Silence sends nothing but still uses up one of the fault's times.
        case Fault::Silence: return;
        case Fault::Late:
            // The fault's ms is added on top of the station's answer delay.
            SendAfterDelay(text, sender, fault.ms);
            return;
        case Fault::Garbage: text = std::string("\x01\x7F\xFE#?garbage", 11); break;
        // Halves the answer, so a 30-byte reply loses its last 15 bytes.
        case Fault::Truncated: text = text.substr(0, text.size() / 2); break;
        case Fault::WrongReport:
            // Reports rotate 1 to 2, 2 to 3 and 3 to 100; anything else, commands included, gets
            // report 1.
            text = request == "report 1" ? Report2()
                 : request == "report 2" ? Report3()
                 : request == "report 3" ? Report100()
                                         : Report1();
            break;
        case Fault::None:
        case Fault::Refuse: break;
        }
    }
    SendAfterDelay(text, sender);
}

void SimKeba::SendAfterDelay(const std::string& text, sockaddr_in to, int extraMs) {
    // A total delay of zero sends at once; otherwise the text and the address are captured by
    // value for the timer.
    const int ms = answerDelayMs + extraMs;
    if (ms <= 0) return Send(text, to);
    context.loop.After(ms, [this, text, to] { Send(text, to); });
}

// Like the real station: the answer goes to port 7090 of the sender, whatever port asked.
void SimKeba::Send(const std::string& text, sockaddr_in to) {
    if (fd < 0) return;
    // to is a copy, so the caller's sender keeps its own port.
    to.sin_port = htons(Port);
    sendto(fd, text.data(), text.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
}

std::string SimKeba::Report1() const {
    // Sec counts whole seconds since bootTime on the steady clock.
    const long up = long(std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - bootTime).count());
    return ReportText({{"ID", Quoted("1")},
                       {"Product", Quoted("KC-P30-EC240422-E00")},
                       {"Serial", Serial},
                       {"Firmware", Quoted("P30 v 3.10.16 (160823-133138)")},
                       {"COM-module", "1"},
                       {"Sec", std::to_string(up)},
                       {"Backend", "0"},
                       {"DIP-Sw1", Quoted("0x22")},
                       {"DIP-Sw2", Quoted("0x00")}});
}

std::string SimKeba::Report2() const {
    const int released = ReleasedMilliamps();
    long delayLeft = 0;
    // While a currtime waits, Tmo CT shows the seconds left rounded up (2.3 s gives 3) and Curr
    // timer shows the waiting value.
    if (pendingTimer >= 0)
        delayLeft = long(std::ceil(std::chrono::duration<double>(
                                       pendingDue - std::chrono::steady_clock::now())
                                       .count()));
    const int timer = pendingTimer >= 0 ? pendingCurr : currTimer;
    return ReportText({{"ID", Quoted("2")},
                       {"State", std::to_string(State())},
                       {"Error1", "0"},
                       {"Error2", "0"},
                       {"Plug", car == Car::None ? "0" : "7"},
                       {"AuthON", "0"},
                       {"Authreq", "0"},
                       {"Enable sys", enableSys ? "1" : "0"},
                       {"Enable user", enableUser ? "1" : "0"},
                       {"Max curr", std::to_string(released)},
                       {"Max curr %", Number(released / 0.6)},  // duty cycle in 0.1 %
                       {"Curr HW", std::to_string(currHW)},
                       {"Curr user", std::to_string(currUser)},
                       {"Curr FS", std::to_string(failsafeCurr)},
                       {"Tmo FS", std::to_string(failsafeTimeout)},
                       {"Curr timer", std::to_string(timer)},
                       {"Tmo CT", std::to_string(delayLeft > 0 ? delayLeft : 0)},
                       {"Setenergy", "0"},
                       {"Output", "0"},
                       {"Input", "0"},
                       {"Serial", Serial},
                       {"Sec", "0"}});
}

std::string SimKeba::Report3() const {
    const bool charging = State() == 3;
    std::vector<std::pair<std::string, std::string>> entries = {{"ID", Quoted("3")}};
    for (int k = 1; k <= 3; ++k) entries.push_back({"U" + std::to_string(k), Number(PhaseVolts)});
    // Currents in mA appear only on the active phases while charging, so 2 phases leave I3 at 0.
    for (int k = 1; k <= 3; ++k)
        entries.push_back({"I" + std::to_string(k),
                           Number(charging && k <= phases ? DrawnMilliamps() : 0)});
    entries.push_back({"P", Number(CarPowerW() * 1000)});  // mW
    entries.push_back({"PF", charging ? "1000" : "0"});
    entries.push_back({"E pres", Number(energyPresent)});  // 0.1 Wh
    entries.push_back({"E total", Number(energyTotal)});
    entries.push_back({"Serial", Serial});
    entries.push_back({"Sec", "0"});
    return ReportText(entries);
}

std::string SimKeba::Report100() const {
    // reason turns 1 once an unplug time is set, and stays so until a new plug-in clears it.
    return ReportText({{"ID", Quoted("100")},
                       {"Session ID", std::to_string(sessionId)},
                       {"Curr HW", std::to_string(currHW)},
                       {"E start", Number(energyAtStart)},
                       {"E pres", Number(energyPresent)},
                       {"started[s]", std::to_string(plugTime)},
                       {"ended[s]", std::to_string(unplugTime)},
                       {"started", std::to_string(plugTime)},
                       {"ended", std::to_string(unplugTime)},
                       {"reason", unplugTime ? "1" : "0"},
                       {"RFID tag", Quoted(rfidTag)},
                       {"RFID class", Quoted("01010400000000000000")},
                       {"Serial", Serial},
                       {"Sec", "0"}});
}

std::string SimKeba::SetFault(const std::vector<std::string>& words) {
    static const std::vector<std::pair<std::string, Fault>> kinds = {
        {"none", Fault::None}, {"silence", Fault::Silence}, {"late", Fault::Late},
        {"garbage", Fault::Garbage}, {"truncated", Fault::Truncated},
        {"wrongreport", Fault::WrongReport}, {"refuse", Fault::Refuse}};
    // Built fresh, so options not given fall back to FaultSetting's defaults, and a rejected
    // command leaves the old fault in place.
    FaultSetting wanted;
    bool known = false;
    for (const auto& kind : kinds)
        if (words.size() >= 2 && words[1] == kind.first) {
            wanted.kind = kind.second;
            known = true;
        }
    if (!known) return "error keba: fault none|silence|late|garbage|truncated|wrongreport|refuse";
    long value = 0;
    // Options come in any order. "report N" limits the fault to that exact report, "command W" to
    // a first word and "times N" to a count, while a bare number sets the delay in ms; "fault late
    // 500 times 2" delays the next two answers by 500 ms.
    for (size_t i = 2; i < words.size(); ++i) {
        if (words[i] == "report" && i + 1 < words.size()) wanted.only = "report " + words[++i];
        else if (words[i] == "command" && i + 1 < words.size()) wanted.word = words[++i];
        else if (words[i] == "times" && i + 1 < words.size() && ParseInt(words[i + 1], 0, 1000000, value)) {
            wanted.times = int(value);
            ++i;
        } else if (ParseInt(words[i], 0, 60000, value)) wanted.ms = int(value);
        else return "error keba: bad fault option " + words[i];
    }
    fault = wanted;
    return "ok";
}

std::string SimKeba::SetPush(const std::string& word) {
    // "now" pushes once; "each" makes Receive push before every reply.
    if (word == "now") Push();
    else if (word == "each") pushEach = true;
    else if (word == "off") pushEach = false;
    else return "error keba: push now|each|off";
    return "ok";
}

std::string SimKeba::SetCar(const std::string& word) {
    const Car before = car;
    if (word == "none") car = Car::None;
    else if (word == "plugged") car = Car::Plugged;
    else if (word == "full") car = Car::Full;
    else return "error keba: car none|plugged|full";
    // Only the change from none to a car opens a new session; plugged to full and back keeps it.
    if (before == Car::None && car != Car::None) PlugIn();
    if (before != Car::None && car == Car::None) {
        // The unplug moment shows as "ended" in report 100.
        unplugTime = long(std::time(nullptr));
        DropTimedCurrent();  // a "currtime" holds for the car that was plugged in
    }
    return "ok";
}

std::string SimKeba::Status() const {
    // One line with the main figures; the timed current counts only once it has taken effect.
    return "ok state " + std::to_string(State()) + " plug " + (car == Car::None ? "0" : "7") +
           " enable " + (enableSys ? "1" : "0") + " user " + (enableUser ? "1" : "0") +
           " curr " + std::to_string(currUser) + " currtime " +
           std::to_string(timerSet ? currTimer : 0) + " max " +
           std::to_string(ReleasedMilliamps()) + " phases " + std::to_string(phases) +
           " power " + Number(CarPowerW()) + " failsafe " + std::to_string(failsafeTimeout) +
           " " + std::to_string(failsafeCurr) + " display " + Escaped(display) + " fired " +
           std::to_string(failsafeFirings);
}

std::string SimKeba::TakeViolations() {
    // Each call returns and empties the list, so the next call sees only newer entries.
    std::string reply = "ok";
    for (const std::string& violation : violations) reply += " " + Escaped(violation);
    violations.clear();
    return reply;
}

std::string SimKeba::TakeDatagrams() {
    // Works like TakeViolations, on the raw datagram record.
    std::string reply = "ok";
    for (const std::string& datagram : datagrams) reply += " " + Escaped(datagram);
    datagrams.clear();
    return reply;
}

std::string SimKeba::Control(const std::vector<std::string>& words) {
    Settle();  // the effect of every datagram that already arrived
    long value = 0;
    if (words.size() == 1 && words[0] == "status") return Status();
    if (words.size() == 1 && words[0] == "datagrams") return TakeDatagrams();
    if (words.size() == 1 && words[0] == "violations") return TakeViolations();
    // The station's own count of the session, as report 100 gives it (0.1 Wh).
    if (words.size() == 1 && words[0] == "session")
        return "ok id " + std::to_string(sessionId) + " start " + Number(energyAtStart) +
               " present " + Number(energyPresent);
    if (words.size() == 2 && words[0] == "strict" && (words[1] == "on" || words[1] == "off")) {
        strict = words[1] == "on";
        return "ok";
    }
    if (!words.empty() && words[0] == "fault") return SetFault(words);
    if (words.size() == 2 && words[0] == "car") return SetCar(words[1]);
    // A three-word car command goes to the simulated car, as in "car delay 5" or "car ramp 2".
    if (words.size() == 3 && words[0] == "car")
        return vehicle.Control(std::vector<std::string>(words.begin() + 1, words.end()));
    if (words.size() == 2 && words[0] == "firmware" && (words[1] == "old" || words[1] == "new")) {
        oldFirmware = words[1] == "old";
        return "ok";
    }
    if (words.size() == 2 && words[0] == "push") return SetPush(words[1]);
    // Holds back every reply and push by this many ms, 0..60000.
    if (words.size() == 2 && words[0] == "delay" && ParseInt(words[1], 0, 60000, value)) {
        answerDelayMs = int(value);
        return "ok";
    }
    if (words.size() == 2 && words[0] == "phases" && ParseInt(words[1], 1, 3, value)) {
        phases = int(value);
        return "ok";
    }
    // The hardware cap that ReleasedMilliamps applies to every released current.
    if (words.size() == 2 && words[0] == "hw" && ParseInt(words[1], 6000, 63000, value)) {
        currHW = int(value);
        return "ok";
    }
    return "error keba: unknown command or value out of range";
}
