#include "platform/window_keys.h"
#include <cstdio>
#include <ctime>
#include "platform/complaint.h"
#include "platform/logs.h"
#include "platform/pad.h"
#include "platform/polls.h"
#include "platform/script.h"
#include "platform/saves.h"
#include "platform/video.h"
#include "platform/window_size.h"

namespace platform {

class WindowKeys {
public:
  std::string shots;          // the folder F12 and F9 save in
  bool enter_taken = false;   // Alt+Enter went to the window; so does its release
};

static WindowKeys keys;

void start_window_keys(PlayerSettings const& player)
{
  keys = WindowKeys();
  keys.shots = player.shots;
}

static void toggle_fullscreen()
{
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (screen)
    switch_full_screen(screen);
}

static bool enter_key(SDLKey key)
{
  return key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

// What a key event does to the window; none of these reaches the pad.
enum class WindowAction { none, full_screen, full_screen_by_enter, enter_released, shot, replay };

// F11 and Alt+Enter switch full screen, F12 takes a shot, F9 saves a replay,
// and the release of an Enter that switched is the window's too.
static WindowAction window_action(SDL_Event const& event)
{
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
    return WindowAction::none;
  SDLKey key = event.key.keysym.sym;
  if (event.type == SDL_KEYUP)
    return enter_key(key) && keys.enter_taken ? WindowAction::enter_released : WindowAction::none;
  if (enter_key(key) && (event.key.keysym.mod & KMOD_ALT))
    return WindowAction::full_screen_by_enter;
  if (key == SDLK_F11)
    return WindowAction::full_screen;
  if (key == SDLK_F12)
    return WindowAction::shot;
  if (key == SDLK_F9)
    return WindowAction::replay;
  return WindowAction::none;
}

static timespec now()
{
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

static void tell(Saved const& saved)
{
  if (saved.done)
    fprintf(stderr, "%s\n", saved.line.c_str());
  else
    lose(saved.line);
}

static void take_shot()
{
  SDL_Surface* shown = shown_screen();
  if (!shown) {
    fprintf(stderr, "korvel: no screen to save yet\n");
    return;
  }
  tell(save_shot(shown, keys.shots, now()));
}

// Every pad event read so far, then the end just before `poll`, the first
// poll whose events are not in the record yet: played back, the run goes
// exactly as far as the player has seen it.
static void save_run(int poll)
{
  std::string replay = std::string(replay_first_line()) + "\n" + played() + std::to_string(poll) + " end\n";
  if (!played_whole() || replay.size() > script_bytes_max()) {
    fprintf(stderr, "korvel: the run is too long for a replay (at most %zu MiB); nothing saved\n",
            script_bytes_max() >> 20);
    return;
  }
  tell(save_replay(replay, keys.shots, now()));
}

static void carry_out(WindowAction action, int poll)
{
  switch (action) {
  case WindowAction::full_screen_by_enter:
    keys.enter_taken = true;
    toggle_fullscreen();
    break;
  case WindowAction::full_screen:
    toggle_fullscreen();
    break;
  case WindowAction::enter_released:
    keys.enter_taken = false;
    break;
  case WindowAction::shot:
    take_shot();
    break;
  case WindowAction::replay:
    save_run(poll);
    break;
  case WindowAction::none:
    break;
  }
}

bool window_key(SDL_Event const& event, int poll)
{
  WindowAction action = window_action(event);
  carry_out(action, poll);
  return action != WindowAction::none;
}

// The player still sees the last frame during a pause, so the window keys
// act at once; every other event goes back on the queue, in order, for the
// polls after the pause, the first of which is yet to be made.
void window_keys_only()
{
  SDL_PumpEvents();
  SDL_Event pending[QUEUE_MAX];
  int count = SDL_PeepEvents(pending, QUEUE_MAX, SDL_GETEVENT, SDL_ALLEVENTS);
  for (int i = 0; i < count; i++)
    if (!window_key(pending[i], polls_made() + 1))
      SDL_PushEvent(&pending[i]);
}

}
