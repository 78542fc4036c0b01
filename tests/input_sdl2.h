// What tests/input_probe.cpp asks of SDL2 itself, whose headers would clash
// with SDL 1.2's: input_sdl2.cpp sees only SDL2's.
#pragma once

// The controls an input step works, by SDL2's numbers.
enum class Input { key, joystick_axis, joystick_hat, joystick_button, controller_axis, controller_button };

// Starts SDL2's joysticks and plugs in one virtual device before SDL 1.2
// lists them: a game controller, or a plain joystick with two axes, a hat
// and four buttons. False when SDL2 cannot.
bool sdl2_plug(bool controller);

// One input as SDL2 would make it: a key (an SDL2 key number) pressed or
// released with modifiers, repeated or not; a device's control set to a value.
void sdl2_key(int key, bool down, int modifiers, bool repeat);
void sdl2_set(Input control, int number, int value);

// SDL2's numbers for the keys and controls the steps name.
struct Sdl2Numbers {
  int up, down, left, right, enter, keypad_enter, escape, space, z, x, b, a, tab, f1, f11, f12;
  int left_shift, left_ctrl, left_alt, right_alt;
  int hat_up, hat_right_down, hat_centred;
  int south, east, west, north, back, start, left_shoulder, right_shoulder;
  int dpad_up, dpad_down, dpad_left, dpad_right;
  int left_x, left_y, right_x, right_y, trigger_left, trigger_right;
};
Sdl2Numbers sdl2_numbers();
