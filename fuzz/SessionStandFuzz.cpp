// libFuzzer target for the state file of the open session: any bytes read without fault, an
// open session has a start and no negative energy, and what is read writes back to a text that
// reads the same.
#include "SessionStand.h"
#include <cstdint>
#include <cstdlib>
#include <string>
#include <wx/init.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static wxInitializer toolkit;  // string conversions need the base library
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SessionStand stand;
    const bool offen = SessionStand::Lesen(bytes, stand);
    if (offen != stand.offen) std::abort();
    if (!offen) return 0;
    if (stand.startzeit <= 0 || stand.geladeneW < 0 || stand.gebuchtW < 0) std::abort();
    SessionStand again;
    if (!SessionStand::Lesen(stand.Text(), again)) std::abort();
    if (again.Text() != stand.Text()) std::abort();
    return 0;
}
