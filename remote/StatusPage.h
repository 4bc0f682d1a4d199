// The status page for a phone: one self-contained HTML document.
#pragma once
#include "RemoteState.h"
#include <string>

// The page with the given state built in, so it shows values at once; its script then asks
// "/api/state" every 2 s. Styles and script are inline and nothing is fetched from elsewhere.
// It only shows: no control of the charging.
std::string StatusPageHtml(const RemoteState& state);
