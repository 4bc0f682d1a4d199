// Finger-sized sliders and spin controls: a style sheet for GTK, applied to named widgets.
#include "TouchStyle.h"
#include <dlfcn.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

namespace {
// GTK is loaded with the toolkit; looking its calls up at run time keeps the build free of
// GTK's development files.
template <class Function>
Function Gtk(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// GTK's scale reacts to a tap only on its track (and moves the knob there); the track is drawn
// as a thin line in the middle of a transparent band as wide and high as the whole control, so
// the band takes the tap. The knob's centre travels the band less 15 pixels at each end, so the
// whole knob stays visible, and a tap puts the centre under the finger (the knob's negative
// margins keep its width out of GTK's reckoning). The filled part ("highlight") is drawn like
// the track. The spin control's buttons get a width that makes them as wide as the control is
// high.
const char kStyle[] =
    "#orvento-touch-slider { padding: 0; }"
    "#orvento-touch-slider trough { min-height: 46px; margin: 0; padding: 0 15px; border: none;"
    "  box-shadow: none; background-clip: content-box;"
    "  background-color: transparent; background-image: linear-gradient(to bottom,"
    "  transparent 20px, #b6b0aa 20px, #b6b0aa 26px, transparent 26px); }"
    "#orvento-touch-slider highlight { min-height: 46px; border: none; box-shadow: none;"
    "  background-color: transparent; background-image: linear-gradient(to bottom,"
    "  transparent 20px, #3584e4 20px, #3584e4 26px, transparent 26px); }"
    "#orvento-touch-slider slider { min-width: 30px; min-height: 30px; margin: 8px -15px; }"
    "#orvento-touch-spin button { min-width: 30px; padding-left: 8px; padding-right: 8px; }";

// Installs the style sheet once for the whole display; it only touches widgets of those names.
bool InstallStyle() {
    using New = void* (*)();
    using Load = int (*)(void*, const char*, long, void**);
    using Screen = void* (*)();
    using Add = void (*)(void*, void*, unsigned);
    const auto create = Gtk<New>("gtk_css_provider_new");
    const auto load = Gtk<Load>("gtk_css_provider_load_from_data");
    const auto screen = Gtk<Screen>("gdk_screen_get_default");
    const auto add = Gtk<Add>("gtk_style_context_add_provider_for_screen");
    if (!create || !load || !screen || !add || !screen()) return false;
    void* provider = create();
    void* error = nullptr;
    if (!load(provider, kStyle, -1, &error)) return false;
    add(screen(), provider, 800);  // GTK_STYLE_PROVIDER_PRIORITY_USER: above the theme
    return true;
}

void Name(void* widget, const char* name) {
    static const bool installed = InstallStyle();
    using SetName = void (*)(void*, const char*);
    const auto setName = Gtk<SetName>("gtk_widget_set_name");
    if (installed && setName && widget) setName(widget, name);
}
}  // namespace

void MakeTouchSlider(wxSlider* slider) { Name(slider->GetHandle(), "orvento-touch-slider"); }

void MakeTouchSpin(wxSpinCtrl* spin) { Name(spin->GetHandle(), "orvento-touch-spin"); }
