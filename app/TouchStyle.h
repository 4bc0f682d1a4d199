// Finger-sized sliders and spin controls for a touchscreen (about 5 pixels a millimetre).
#pragma once

class wxSlider;
class wxSpinCtrl;

// Smallest side of anything a finger has to hit: 9 mm on the Pi's 7-inch panel.
constexpr int kTouchTarget = 46;
// A slider whose whole height takes a tap: 46 pixels of track band plus the scale's border.
constexpr int kTouchSliderHeight = 48;

// The whole height of the slider is its track: a tap anywhere on it moves the knob there, and
// the knob is large enough for a finger. Give the slider kTouchSliderHeight.
void MakeTouchSlider(wxSlider* slider);

// The spin control's "-" and "+" are each kTouchTarget wide and as tall as the control; give
// the control kTouchTarget in height and room for its number beside the two buttons.
void MakeTouchSpin(wxSpinCtrl* spin);
