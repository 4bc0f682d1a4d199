// The status page for a phone: one self-contained HTML document.
#pragma once
#include "RemoteState.h"
#include <string>

// The page with the given state built in, so it shows values at once; its script then asks
// "/api/state" every 2 s. Styles and script are inline and nothing is fetched from elsewhere.
// With steuerbar it also offers the mode's buttons and the current limit, which it sends as
// POSTs to this server; without, it only shows.
std::string StatusPageHtml(const RemoteState& state, bool steuerbar);
