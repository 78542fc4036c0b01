#pragma once

// How a run of korvel ended: the status to end with, and whether SDL started,
// after which the console's menu program takes the console back.
class Ending {
public:
  int status = 0;
  bool started = false;
};

// The whole run: the platform set from the environment before SDL starts,
// then the intro and the menus until they are left.
Ending play_korvel();
