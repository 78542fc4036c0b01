// Long random play of the real program: seeded pad scripts drive it headless
// through menus and many games, with every button number, bursts, holds, taps,
// Start and losses, and every line of every trace is held against the rules.
//
// The soak plays the same seed every time, and prints it; KORVEL_SOAK_SEED=<seed>
// plays another and KORVEL_SOAK_FRAMES=<n> sets how many game frames to play
// in all. A run that fails keeps its pad script and names it, so it replays
// alone as well.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "platform/pad.h"
#include "random_script.h"
#include "support.h"

// The long soak belongs to the sanitizer build; the other builds play a short one.
#if defined(__SANITIZE_ADDRESS__)
static const long DEFAULT_FRAMES = 200000;
#else
static const long DEFAULT_FRAMES = 20000;
#endif
static const uint64_t DEFAULT_SEED = 0x5EED2026121615ull;
static const int WORKERS = 2;             // one per core
static const int POLLS_PER_RUN = 15000;
static const size_t ERRORS_SHOWN = 20;
static const int FAILED_RUNS_TO_STOP = 3;

static const int COLUMNS = 16, ROWS = 10, SQUARE_POINTS = 25;

// ---------------------------------------------------------------------------
// Pad scripts

// Events pushed together are read one per frame, so the burst holds the
// queue for as many polls as it has events.
static void burst(ScriptWriter& s, Rng& r, int p)
{
  int events = r.between(10, 120);
  s.last = std::max(s.last, p + events);
  for (int n = events; n > 0; n--) {
    int button = r.below(2) ? r.game_button() : r.below(BUTTONS);
    if (r.below(2))
      s.down(p, button);
    else
      s.up(p, button);
  }
}

static void play(ScriptWriter& s, Rng& r, int& p)
{
  int end = p + r.between(100, 600);
  while (p < end) {
    int kind = r.below(100);
    if (kind < 40) {
      s.press(p, r.game_button(), r.between(1, 3));            // quick tap
    } else if (kind < 62) {
      s.press(p, r.game_button(), r.between(10, 200));         // long hold
    } else if (kind < 82) {
      s.press(p, r.below(BUTTONS), r.between(0, 20));          // any button
    } else if (kind < 85) {
      burst(s, r, p);
    } else if (kind < 93) {
      if (r.below(2))                                          // a release without a press, or the reverse
        s.up(p, r.below(BUTTONS));
      else
        s.down(p, r.below(BUTTONS));
    } else if (kind < 94) {
      s.press(p, platform::PAD_START, 1);
    } else {
      s.press(p, r.game_button(), r.between(1, 60));           // two held together
      s.press(p, r.game_button(), r.between(1, 60));
    }
    p += r.between(1, 40);
  }
}

// Every run reaches a game: its first commands lead to one from the main
// menu, and nothing else is queued before that game has begun.
static std::string pad_script(uint64_t seed)
{
  Rng r(seed);
  ScriptWriter s;
  int p = 1;
  to_game(s, r, p);
  int first_game = p;
  while (p < POLLS_PER_RUN) {
    int kind = r.below(100);
    if (kind < 25)
      to_game(s, r, p);
    else if (kind < 80)
      play(s, r, p);
    else if (kind < 85)
      visit_menu(s, r, p, 12);
    else if (kind < 92)
      p += r.between(20, 150);                                 // nothing pressed: holds go on
    else
      burst(s, r, p++);
  }
  // Every button number, pressed and released, all at one poll.
  int every = r.between(first_game, POLLS_PER_RUN / 2);
  for (int button = 0; button < BUTTONS; button++)
    s.down(every, button);
  for (int button = 0; button < BUTTONS; button++)
    s.up(every, button);
  return s.text(POLLS_PER_RUN);
}

// ---------------------------------------------------------------------------
// Traces

struct Tally {
  long runs = 0, polls = 0, events = 0, frames = 0, games = 0, landings = 0;
  long lost = 0, started = 0, notices = 0, exits = 0, best = 0;

  void add(Tally const& o)
  {
    runs += o.runs; polls += o.polls; events += o.events; frames += o.frames;
    games += o.games; landings += o.landings; lost += o.lost; started += o.started;
    notices += o.notices; exits += o.exits; best = std::max(best, o.best);
  }
};

struct GameFrame {
  int poll, frame, actual, posx, posy, caida, esperamov, esperagiro, puntos, barrax, ritmo, pasos;
  std::string tipos, board;

  int cell(int column, int row) const { return board[column * ROWS + row] - '0'; }
  int occupied() const
  {
    int n = 0;
    for (char c : board)
      n += c != '0';
    return n;
  }
};

static bool parse_game(std::string const& line, GameFrame& f)
{
  char tipos[8], board[200];
  int n = sscanf(line.c_str(), "%d G %d %d %d %d %d %d %d %d %d %d %d %7s %199s", &f.poll, &f.frame,
                 &f.actual, &f.posx, &f.posy, &f.caida, &f.esperamov, &f.esperagiro, &f.puntos,
                 &f.barrax, &f.ritmo, &f.pasos, tipos, board);
  f.tipos = tipos;
  f.board = board;
  return n == 14;
}

static bool only(std::string const& text, char low, char high)
{
  for (char c : text)
    if (c < low || c > high)
      return false;
  return true;
}

static char const* const NOTICES[] = {
  "this section is not avalible - beta version", "korvel v 0.1 ultra-beta version :)",
  "made by the korvel team, 2026", "coming soon!!!!!", "Este modo aun no esta implementado",
};

// Reads one run's trace line by line and notes every line that breaks a rule.
class TraceCheck {
public:
  Tally tally;
  std::vector<std::string> errors;

  void line(std::string const& text)
  {
    number++;
    int poll = 0;
    char kind = 0;
    if (sscanf(text.c_str(), "%d %c", &poll, &kind) != 2)
      return fail(text, "does not parse");
    tally.polls = std::max<long>(tally.polls, poll);
    if (ended)
      fail(text, "follows the exit");
    if (kind == 'G' || kind == 'M' || kind == 'C') {
      if (poll <= last_poll)
        fail(text, "a frame without a poll of its own");
      last_poll = poll;
    } else if (poll < last_poll) {
      fail(text, "poll number went back");
    }
    switch (kind) {
    case 'G': return game(text);
    case 'M':
    case 'C': return menu(text);
    case 'A': return notice(text);
    case 'E': return end(text);
    case 'X': ended = true; tally.exits++; return;
    default: return fail(text, "unknown line");
    }
  }

private:
  int number = 0, last_poll = 0;
  bool ended = false;
  bool playing = false;       // a G line since the last game ended
  GameFrame last;

  void fail(std::string const& text, std::string const& why)
  {
    errors.push_back("trace line " + std::to_string(number) + ": " + why + ": " + text.substr(0, 60));
  }

  void menu(std::string const& text)
  {
    int poll, seleccion, espera;
    char kind;
    if (sscanf(text.c_str(), "%d %c %d %d", &poll, &kind, &seleccion, &espera) != 4)
      return fail(text, "does not parse");
    bool rest = seleccion == 70 || seleccion == 80 || seleccion == 90 || seleccion == 100 ||
                seleccion == 130 || seleccion == 140;
    if (!rest)
      fail(text, "cursor off its entries");
    if (espera < -10 || espera > 3)
      fail(text, "repeat counter out of its range");
    if (playing)
      fail(text, "a menu frame inside a game");
  }

  void notice(std::string const& text)
  {
    std::string shown = text.substr(text.find(" A ") + 3);
    for (char const* known : NOTICES)
      if (shown == known) {
        tally.notices++;
        return;
      }
    fail(text, "unknown notice");
  }

  void end(std::string const& text)
  {
    std::string how = text.substr(text.find(" E ") + 3);
    if (how == "start") {
      tally.started++;
    } else if (how == "lost") {
      tally.lost++;
      if (!playing)
        fail(text, "lost before the game's first frame");
      else if (!top_reached())
        fail(text, "lost with nothing in the top rows under the piece");
    } else {
      fail(text, "unknown ending");
    }
    playing = false;
  }

  // A loss needs a cell in rows 0 to 3 where the piece could be in its last frame.
  bool top_reached() const
  {
    for (int column = std::max(0, last.posx - 1); column <= std::min(COLUMNS - 1, last.posx + 2); column++)
      for (int row = 0; row <= 3; row++)
        if (last.cell(column, row) != 0)
          return true;
    return false;
  }

  void game(std::string const& text)
  {
    GameFrame f;
    if (!parse_game(text, f))
      return fail(text, "does not parse");
    tally.frames++;
    if (f.board.size() != size_t(COLUMNS * ROWS) || !only(f.board, '0', '4'))
      return fail(text, "board cell outside 0-4");
    if (f.tipos.size() != 4 || !only(f.tipos, '1', '2'))
      fail(text, "piece colours outside 1-2");
    if (f.posx < 0 || f.posx > COLUMNS - 2 || f.posy < 0 || f.posy > ROWS - 3)
      fail(text, "falling piece off the board");
    if (f.caida < 0 || f.caida > 12 || f.esperamov < 0 || f.esperamov > 2 || f.esperagiro != f.esperamov)
      fail(text, "timer out of its range");
    if (f.barrax < 12 || f.barrax > 252 || f.ritmo < 1 || f.ritmo > 2 || f.pasos < 0 || f.pasos > 6)
      fail(text, "sweep bar out of its range");
    if (f.puntos % SQUARE_POINTS != 0)
      fail(text, "score not a multiple of 25");
    tally.best = std::max<long>(tally.best, f.puntos);

    int landed = 0;
    if (f.frame == 1) {
      if (playing)
        fail(text, "a game began before the last one ended");
      if (f.actual != 0 || f.puntos != 0 || f.occupied() != 0)
        fail(text, "a game began with pieces, score or cells");
    } else if (!playing || f.frame != last.frame + 1 || f.poll != last.poll + 1) {
      fail(text, "a game frame out of sequence");
    } else {
      landed = f.actual - last.actual;
      if (landed < 0 || landed > 1)
        fail(text, "piece count did not rise by one per landing");
      if (f.puntos < last.puntos)
        fail(text, "score fell");
      settled(text, f, landed);
    }
    tally.landings += landed == 1;
    if (landed == 1 && (f.posx != 5 || f.posy != 0))
      fail(text, "new piece not at its start");
    if (landed == 0 && covers_cell(f))
      fail(text, "falling piece over a board cell");
    playing = true;
    last = f;
  }

  // A landing adds its four cells to the board; only a sweep takes cells away,
  // one to four for each square it scores. A landing over a cell loses one.
  void settled(std::string const& text, GameFrame const& f, int landed)
  {
    int expected = last.occupied() + 4 * landed;
    int squares = (f.puntos - last.puntos) / SQUARE_POINTS;
    int now = f.occupied();
    if (squares == 0 ? now != expected : now < expected - 4 * squares || now > expected - squares)
      fail(text, "cells appeared or vanished (" + std::to_string(last.occupied()) + " before, " +
                     std::to_string(now) + " now)");
  }

  static bool covers_cell(GameFrame const& f)
  {
    return f.cell(f.posx, f.posy) || f.cell(f.posx + 1, f.posy) || f.cell(f.posx, f.posy + 1) ||
           f.cell(f.posx + 1, f.posy + 1);
  }
};

static int count_of(std::string const& text, std::string const& part)
{
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    n++;
  return n;
}

// The sanitizer suite unwinds every allocation in full so that its few
// suppressed library leaks can be named; korvel's own runs meet none of them
// and keep the fast unwinding, several times quicker.
static std::string fast_unwinding()
{
  char const* options = getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (options ? options : "") + ":fast_unwind_on_malloc=1";
}

struct Played {
  Tally tally;
  std::vector<std::string> errors;
};

// One run of the real program on one pad script, its trace held against the rules.
static Played play_script(std::string const& text)
{
  std::string script = temp_path("soak.pad"), trace = temp_path("soak.trace");
  write_file(script, text);
  remove(trace.c_str());
  // Unscaled, the window costs the library far less per frame; the game sees the same screen.
  ::Run run = run_korvel({"KORVEL_PAD_SCRIPT=" + script, "KORVEL_TRACE=" + trace, "SDL12COMPAT_WINDOW_SCALING=1",
                          fast_unwinding()});
  remove(script.c_str());

  TraceCheck check;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);)
    check.line(line);
  remove(trace.c_str());
  Played played = {check.tally, check.errors};
  std::vector<std::string>& found = played.errors;
  if (run.status != 0)
    found.push_back("exit status " + std::to_string(run.status));
  if (!run.err.empty())
    found.push_back("standard error: " + run.err.substr(0, 2000));
  if (run.out.find("error al cargar") != std::string::npos)
    found.push_back("a load failed: " + run.out.substr(0, 500));
  int games = count_of(run.out, "comienza el juego\n");
  if (games != check.tally.started + check.tally.lost && games != check.tally.started + check.tally.lost + 1)
    found.push_back("games begun and ended do not match");
  if (check.tally.frames == 0)
    found.push_back("no game frame was played: " + run.out.substr(0, 500));

  played.tally.runs = 1;
  played.tally.games = games;
  played.tally.events = count_of(text, " down ") + count_of(text, " up ");
  return played;
}

// A failed run keeps its script under its seed's name and says how to replay it.
static std::string failure_report(std::string const& run, uint64_t seed, std::string const& text,
                                  std::vector<std::string> const& errors)
{
  char name[64];
  snprintf(name, sizeof name, "soak-%016" PRIx64 ".pad", seed);
  std::string kept = temp_path(name);
  write_file(kept, text);
  std::string report = run + " failed; replay: KORVEL_FAST=1 KORVEL_PAD_SCRIPT=" + kept + " KORVEL_TRACE=trace korvel";
  for (size_t i = 0; i < errors.size() && i < ERRORS_SHOWN; i++)
    report += "\n  " + errors[i];
  return report;
}

static uint64_t run_seed(uint64_t seed, int worker, int run)
{
  Rng mix(seed ^ (uint64_t(worker) << 32) ^ uint64_t(run));
  return mix.next();
}

static std::string tally_text(Tally const& t)
{
  char text[256];
  snprintf(text, sizeof text, "%ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld", t.runs, t.polls, t.events,
           t.frames, t.games, t.landings, t.lost, t.started, t.notices, t.exits, t.best);
  return text;
}

static Tally tally_of(std::string const& text)
{
  Tally t;
  sscanf(text.c_str(), "%ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld", &t.runs, &t.polls, &t.events,
         &t.frames, &t.games, &t.landings, &t.lost, &t.started, &t.notices, &t.exits, &t.best);
  return t;
}

// What a worker tells the test as it goes, each message ended by a NUL:
// 'E' and a failure, as soon as it is found; 'T' and its tally, last.
static void send(int out, char kind, std::string const& text)
{
  std::string message = kind + text + '\0';
  for (size_t sent = 0; sent < message.size();) {
    ssize_t n = write(out, message.data() + sent, message.size() - sent);
    if (n <= 0)
      return;
    sent += size_t(n);
  }
}

// A worker plays runs until its share of frames is played. A run without a
// game frame means no later run will have one either, so it stops there, as
// it does after a few failed runs.
static void worker(uint64_t seed, int index, long frames, int out)
{
  Tally tally;
  int failed = 0;
  for (int run = 0; tally.frames < frames; run++) {
    uint64_t own = run_seed(seed, index, run);
    std::string text = pad_script(own);
    Played played = play_script(text);
    tally.add(played.tally);
    if (played.errors.empty())
      continue;
    char name[96];
    snprintf(name, sizeof name, "seed 0x%016" PRIx64 ", worker %d, run %d", seed, index, run);
    send(out, 'E', failure_report(name, own, text, played.errors));
    if (played.tally.frames == 0) {
      send(out, 'E', "worker " + std::to_string(index) + " stopped: a run played no game frame");
      break;
    }
    if (++failed == FAILED_RUNS_TO_STOP) {
      send(out, 'E', "worker " + std::to_string(index) + " stopped after " + std::to_string(failed) + " failed runs");
      break;
    }
  }
  send(out, 'T', tally_text(tally));
}

static uint64_t chosen_seed()
{
  char const* forced = getenv("KORVEL_SOAK_SEED");
  return forced && *forced ? strtoull(forced, 0, 0) : DEFAULT_SEED;
}

static long chosen_frames()
{
  char const* forced = getenv("KORVEL_SOAK_FRAMES");
  return forced && *forced ? atol(forced) : DEFAULT_FRAMES;
}

TEST(Soak, RandomPlayKeepsEveryRuleOverManyGames)
{
  uint64_t seed = chosen_seed();
  long frames = chosen_frames();
  printf("soak seed: KORVEL_SOAK_SEED=0x%016" PRIx64 ", %ld frames\n", seed, frames);
  fflush(stdout);
  auto began = std::chrono::steady_clock::now();

  std::vector<pid_t> workers;
  std::vector<pollfd> pipes;
  for (int index = 0; index < WORKERS; index++) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    pid_t child = fork();
    if (child == 0) {
      close(ends[0]);
      worker(seed, index, (frames + WORKERS - 1) / WORKERS, ends[1]);
      _exit(0);
    }
    close(ends[1]);
    workers.push_back(child);
    pipes.push_back(pollfd{ends[0], POLLIN, 0});
  }

  Tally total;
  int tallies = 0;
  std::vector<std::string> pending(WORKERS);
  for (size_t open = pipes.size(); open > 0;) {
    if (poll(pipes.data(), pipes.size(), -1) < 0)
      continue;
    for (size_t i = 0; i < pipes.size(); i++) {
      if (pipes[i].fd < 0 || !pipes[i].revents)
        continue;
      char buffer[4096];
      ssize_t n = read(pipes[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(pipes[i].fd);
        pipes[i].fd = -1;
        open--;
        continue;
      }
      pending[i].append(buffer, size_t(n));
      for (size_t end; (end = pending[i].find('\0')) != std::string::npos; pending[i].erase(0, end + 1)) {
        std::string message = pending[i].substr(1, end - 1);
        if (pending[i][0] == 'T') {
          total.add(tally_of(message));
          tallies++;
        } else {
          ADD_FAILURE() << message;
        }
      }
    }
  }
  for (int index = 0; index < WORKERS; index++) {
    int status = 0;
    waitpid(workers[index], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker " << index;
  }
  EXPECT_EQ(tallies, WORKERS) << "a worker ended without its tally";

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  printf("soak: %ld runs, %ld polls, %ld pad events, %ld game frames, %ld games (%ld lost, %ld left by Start), "
         "%ld landings, %ld notices, %ld exits through SALIR, best score %ld; %.0f s\n",
         total.runs, total.polls, total.events, total.frames, total.games, total.lost, total.started,
         total.landings, total.notices, total.exits, total.best, seconds);
  EXPECT_GE(total.frames, frames);
}

// What chance decides in the soak is certain here. The game's first pieces
// are the generator's default sequence, 12/11 then 11/22 (rows top to
// bottom): the first, turned once, lands at the left wall as 11/12; the
// second, turned twice, lands on it as 22/11, and the two 11 rows make a
// square, swept with column 1 on frame 71. Down, still held, stacks the next
// pieces in the middle until the game is lost. CHALLENGE's press, never
// released, starts the game again, and Start leaves it; its release in the
// challenge menu ends the restarts.
TEST(Soak, AScriptedRunClearsASquareLosesAndLeavesByStart)
{
  std::string const script =
      "1 down 13\n"               // CHALLENGE, then PRUEBA on the challenge menu's tenth frame
      "12 up 13\n"                // game frame 1 is poll 12
      "14 down 13\n15 up 13\n"     // one turn
      "16 down 2\n"               // left to the wall
      "30 down 4\n"               // down: lands on frame 36
      "48 up 4\n49 down 13\n"      // two turns of the second piece
      "54 up 13\n55 down 2\n"      // left to the wall
      "69 up 2\n70 down 4\n"       // down onto the first; then every piece in the middle
      "160 down 8\n"              // Start in the restarted game
      "161 up 13\n"               // no more restarts
      "170 end\n";
  Played played = play_script(script);
  for (std::string const& error : played.errors)
    ADD_FAILURE() << error;
  EXPECT_EQ(played.tally.games, 2);
  EXPECT_EQ(played.tally.lost, 1);
  EXPECT_EQ(played.tally.started, 1);
  EXPECT_EQ(played.tally.best, 25) << "one square cleared";
}
