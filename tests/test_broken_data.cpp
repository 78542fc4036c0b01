// A damaged Data/ folder: each file in turn missing, empty, cut short, noise,
// a picture of one pixel, a huge one, one with a palette, a strip shorter than
// its frames, a font that is no font. Each time the real program reports the
// file as designed, goes through the menus, a lost game and a game left by
// Start, and ends normally.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <SDL_image.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "support.h"

static const int RUNS_AT_ONCE = 2;   // one per core

// ---------------------------------------------------------------------------
// Picture files written byte by byte, so that every kind is at hand.

typedef std::function<Uint32(int x, int y)> Pixels;   // palette index, or 0xRRGGBB

static void put32be(std::string& s, Uint32 v)
{
  for (int shift = 24; shift >= 0; shift -= 8)
    s += char(v >> shift);
}

static void put32le(std::string& s, Uint32 v)
{
  for (int shift = 0; shift <= 24; shift += 8)
    s += char(v >> shift);
}

static void put16le(std::string& s, Uint16 v)
{
  s += char(v);
  s += char(v >> 8);
}

static Uint32 crc32(std::string const& data)
{
  Uint32 crc = 0xFFFFFFFF;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; bit++)
      crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

static void chunk(std::string& png, char const* type, std::string const& data)
{
  put32be(png, Uint32(data.size()));
  std::string typed = type + data;
  png += typed;
  put32be(png, crc32(typed));
}

// Rows of `bits` per pixel (1 or 8 from a palette, 24 as RGB), most significant bit first.
static std::string png_row(int w, int y, int bits, Pixels const& pixels)
{
  std::string row(1, '\0');   // no filter
  if (bits == 24) {
    for (int x = 0; x < w; x++) {
      Uint32 rgb = pixels(x, y);
      row += char(rgb >> 16);
      row += char(rgb >> 8);
      row += char(rgb);
    }
    return row;
  }
  int per_byte = 8 / bits;
  for (int x = 0; x < w; x += per_byte) {
    int byte = 0;
    for (int i = 0; i < per_byte; i++)
      byte |= (x + i < w ? pixels(x + i, y) : 0) << (8 - bits * (i + 1));
    row += char(byte);
  }
  return row;
}

// A PNG with its image data deflated as stored blocks: no compression needed.
static std::string png(int w, int h, int bits, std::vector<Uint32> const& palette, Pixels const& pixels)
{
  static const size_t STORED_BLOCK = 65535;
  std::string raw;
  for (int y = 0; y < h; y++)
    raw += png_row(w, y, bits, pixels);
  std::string z = "\x78\x01";
  for (size_t at = 0; at == 0 || at < raw.size(); at += STORED_BLOCK) {
    size_t n = std::min(STORED_BLOCK, raw.size() - at);
    z += char(at + n == raw.size());
    put16le(z, Uint16(n));
    put16le(z, Uint16(~n));
    z.append(raw, at, n);
  }
  Uint32 a = 1, b = 0;
  for (unsigned char byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put32be(z, b << 16 | a);

  std::string header;
  put32be(header, w);
  put32be(header, h);
  header += char(bits == 24 ? 8 : bits);
  header += char(bits == 24 ? 2 : 3);   // truecolour, or palette
  header += std::string(3, '\0');
  std::string out = "\x89PNG\r\n\x1a\n";
  chunk(out, "IHDR", header);
  if (bits != 24) {
    std::string entries;
    for (Uint32 rgb : palette) {
      entries += char(rgb >> 16);
      entries += char(rgb >> 8);
      entries += char(rgb);
    }
    chunk(out, "PLTE", entries);
  }
  chunk(out, "IDAT", z);
  chunk(out, "IEND", "");
  return out;
}

static std::string bmp(int w, int h, int bits, std::vector<Uint32> const& palette, Pixels const& pixels)
{
  std::string rows;
  for (int y = h - 1; y >= 0; y--) {   // bottom row first
    std::string row;
    if (bits == 24) {
      for (int x = 0; x < w; x++) {
        Uint32 rgb = pixels(x, y);
        row += char(rgb);
        row += char(rgb >> 8);
        row += char(rgb >> 16);
      }
    } else {
      row = png_row(w, y, bits, pixels).substr(1);
    }
    row.resize((row.size() + 3) / 4 * 4, '\0');
    rows += row;
  }
  std::string colours;
  for (Uint32 rgb : palette)
    put32le(colours, rgb);   // blue, green, red, 0
  Uint32 offset = 14 + 40 + Uint32(colours.size());
  std::string out = "BM";
  put32le(out, offset + Uint32(rows.size()));
  put32le(out, 0);
  put32le(out, offset);
  put32le(out, 40);
  put32le(out, w);
  put32le(out, h);
  put16le(out, 1);
  put16le(out, Uint16(bits));
  put32le(out, 0);
  put32le(out, Uint32(rows.size()));
  put32le(out, 2835);
  put32le(out, 2835);
  put32le(out, Uint32(palette.size()));
  put32le(out, 0);
  return out + colours + rows;
}

static bool is_bmp(std::string const& name)
{
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0;
}

static std::string picture(std::string const& name, int w, int h, int bits,
                           std::vector<Uint32> const& palette, Pixels const& pixels)
{
  return is_bmp(name) ? bmp(w, h, bits, palette, pixels) : png(w, h, bits, palette, pixels);
}

// ---------------------------------------------------------------------------
// The damages

static const Uint32 MAGENTA = 0xFF00FF;

// Pictures that load but are not what the game was drawn with: a single
// pixel, 256 colours with magenta among them, a strip with fewer rows than frames.
static std::string one_pixel(std::string const& name, int, int)
{
  return picture(name, 1, 1, 24, {}, [](int, int) { return 0xFFFFFFu; });
}

static std::string huge(std::string const& name, int, int)
{
  return picture(name, 4000, 4000, 1, {0x000000, 0xFFFFFF}, [](int x, int y) { return Uint32((x ^ y) >> 4 & 1); });
}

static std::string palette(std::string const& name, int w, int h)
{
  std::vector<Uint32> colours;
  for (Uint32 i = 0; i < 256; i++)
    colours.push_back(i == 0 ? MAGENTA : i * 0x010101);
  return picture(name, w, h, 8, colours, [](int x, int y) { return Uint32((x + y) % 256); });
}

struct Strip {
  char const* name;
  int frames;
};
static const Strip STRIPS[] = {{"fondoa.png", 8}, {"anima1.png", 7}};

static std::string short_strip(std::string const& name, int w, int)
{
  int frames = 0;
  for (Strip const& strip : STRIPS)
    if (name == strip.name)
      frames = strip.frames;
  return picture(name, w, frames - 1, 24, {}, [](int, int) { return 0x00FF00u; });
}

// What a damaged file must bring: the designed load-failure message, or a
// picture that loads and plays (drawn as it is). `none`: not tried on that kind of file.
enum class Expect { failure, loads, none };

struct Damage {
  char const* kind;
  Expect picture;
  Expect font;
  std::function<std::string(std::string const& name, std::string const& original, int w, int h)> make;
};

static const char* const MISSING = "\x01missing";

static std::vector<Damage> damages()
{
  typedef std::string const& S;
  return {
    {"missing", Expect::failure, Expect::failure, [](S, S, int, int) { return std::string(MISSING); }},
    {"empty", Expect::failure, Expect::failure, [](S, S, int, int) { return std::string(); }},
    // The font engine reads a font's tables as it draws: half a font opens.
    {"cut in half", Expect::failure, Expect::loads,
     [](S, S original, int, int) { return original.substr(0, original.size() / 2); }},
    {"noise", Expect::failure, Expect::failure, [](S, S original, int, int) { return noise(original.size()); }},
    {"1 x 1", Expect::loads, Expect::none, [](S name, S, int w, int h) { return one_pixel(name, w, h); }},
    {"4000 x 4000", Expect::loads, Expect::none, [](S name, S, int w, int h) { return huge(name, w, h); }},
    {"8-bit palette", Expect::loads, Expect::none, [](S name, S, int w, int h) { return palette(name, w, h); }},
    {"a picture", Expect::none, Expect::failure, [](S, S, int, int) { return read_file("Data/menu.bmp"); }},
  };
}

// ---------------------------------------------------------------------------
// The runs

struct Case {
  std::string name;     // the damaged file in Data/
  std::string kind;
  Expect expect;
  std::string content;  // MISSING for no file at all
  std::string dir;      // the run's working folder
  pid_t pid = 0;
};

// Every file the game reads, as it names them.
static std::vector<std::string> data_files()
{
  return {"anima1.png", "barra.png",   "barraaba.png", "casilla.png",  "casilla1.png", "challenges.bmp",
          "cuad.png",   "fondoa.png",  "font.ttf",     "full1.png",    "full2.png",    "intro.bmp",
          "menu.bmp",   "pantalla.png", "rejilla.png", "selector.bmp"};
}

static bool is_font(std::string const& name)
{
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".ttf") == 0;
}

static std::vector<Case> cases()
{
  std::vector<Case> all;
  all.push_back({"", "intact", Expect::loads, MISSING, ""});
  for (std::string const& name : data_files()) {
    std::string original = read_file("Data/" + name);
    int w = 0, h = 0;
    if (!is_font(name)) {
      SDL_Surface* image = IMG_Load(("Data/" + name).c_str());
      if (!image) {
        ADD_FAILURE() << "the untouched Data/" << name << " does not load: " << IMG_GetError();
        continue;
      }
      w = image->w;
      h = image->h;
      SDL_FreeSurface(image);
    }
    for (Damage const& damage : damages()) {
      Expect expect = is_font(name) ? damage.font : damage.picture;
      if (expect != Expect::none)
        all.push_back({name, damage.kind, expect, damage.make(name, original, w, h), ""});
    }
    for (Strip const& strip : STRIPS)
      if (name == strip.name)
        all.push_back({name, "shorter than its frames", Expect::loads, short_strip(name, w, h), ""});
  }
  return all;
}

// Intro and main menu, CHALLENGE held: PRUEBA starts a game on the challenge
// menu's tenth frame, which is lost with nothing pressed; the held press
// restarts it, and Start ends that one. Then the challenge menu's SALIR, and
// the main menu's. The end line only guards against a run that goes astray.
static std::string script(std::string const& dir)
{
  return "5 shot " + dir + "/menu.bmp\n"
         "5 down 13\n"
         "100 shot " + dir + "/game.bmp\n"
         "400 down 8\n401 up 8\n"
         "405 down 4\n425 up 4\n"
         "426 down 13\n427 up 13\n"
         "430 down 13\n"
         "600 end\n";
}

static void copy_data(std::string const& dir)
{
  mkdir(dir.c_str(), 0700);
  mkdir((dir + "/Data").c_str(), 0700);
  for (std::string const& name : data_files())
    write_file(dir + "/Data/" + name, read_file("Data/" + name));
}

static void remove_tree(std::string const& dir)
{
  std::string command = "rm -rf '" + dir + "'";
  if (system(command.c_str()) != 0)
    ADD_FAILURE() << "cannot remove " << dir;
}

static void start(Case& c, int index)
{
  c.dir = temp_path("broken-" + std::to_string(index));
  remove_tree(c.dir);
  copy_data(c.dir);
  if (!c.name.empty()) {
    std::string path = c.dir + "/Data/" + c.name;
    if (c.content == MISSING)
      remove(path.c_str());
    else
      write_file(path, c.content);
  }
  write_file(c.dir + "/pad", script(c.dir));
  c.pid = fork();
  if (c.pid == 0) {
    if (chdir(c.dir.c_str()) != 0)
      _exit(127);
    setenv("KORVEL_PAD_SCRIPT", "pad", 1);
    setenv("KORVEL_TRACE", "trace", 1);
    setenv("SDL12COMPAT_WINDOW_SCALING", "1", 1);   // the library's scaling costs time and shows nothing here
    // Under the sanitizers, korvel's runs need none of the suite's full unwinding.
    char const* options = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":fast_unwind_on_malloc=1").c_str(), 1);
    freopen("out", "w", stdout);
    freopen("err", "w", stderr);
    exec_korvel();
  }
}

static std::string failure_line(Case const& c)
{
  return is_font(c.name) ? "error al cargar la fuente:Data/" + c.name + "\n"
                         : "error al cargar imagen:Data/" + c.name + "\n";
}

static SDL_Surface* shot(Case const& c, char const* name)
{
  return SDL_LoadBMP((c.dir + "/" + name).c_str());
}

static bool same_pixel(SDL_Surface* a, SDL_Surface* b, int x, int y)
{
  return rgb_at(a, x, y) == rgb_at(b, x, y);
}

// Without its cursor the main menu is the intact one with the background
// showing where the cursor would be.
static void expect_no_cursor(Case const& c, SDL_Surface* intact_menu)
{
  static const SDL_Rect CURSOR = {45, 70, 130, 10};
  static const int LABELS_X = 60;
  SDL_Surface* menu = shot(c, "menu.bmp");
  ASSERT_TRUE(menu && intact_menu);
  SDL_Surface* background = IMG_Load("Data/menu.bmp");
  SDL_Surface* screen_like = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
  SDL_BlitSurface(background, 0, screen_like, 0);
  int differing = 0, uncovered = 0;
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 320; x++) {
      bool in_cursor = x >= CURSOR.x && x < CURSOR.x + CURSOR.w && y >= CURSOR.y && y < CURSOR.y + CURSOR.h;
      if (!in_cursor)
        differing += !same_pixel(menu, intact_menu, x, y);
      else if (x < LABELS_X)
        uncovered += !same_pixel(menu, screen_like, x, y);
    }
  EXPECT_EQ(differing, 0) << "pixels off the cursor's place changed";
  EXPECT_EQ(uncovered, 0) << "something drawn where the cursor is missing";
  SDL_FreeSurface(screen_like);
  SDL_FreeSurface(background);
  SDL_FreeSurface(menu);
}

// The PNG library reports a damaged file on standard error itself; nothing
// else may appear there.
static bool only_library_lines(std::string const& err)
{
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("libpng error: ", 0) != 0)
      return false;
  return true;
}

static void check(Case const& c, int status, SDL_Surface* intact_menu)
{
  SCOPED_TRACE((c.name.empty() ? std::string("Data/") : c.name) + ", " + c.kind);
  std::string out = read_file(c.dir + "/out"), err = read_file(c.dir + "/err");
  std::string trace = read_file(c.dir + "/trace");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(only_library_lines(err)) << err.substr(0, 400);
  bool reported = !c.name.empty() && out.find(failure_line(c)) != std::string::npos;
  if (c.expect == Expect::failure)
    EXPECT_TRUE(reported) << out.substr(0, 400);
  else
    EXPECT_EQ(out.find("error al cargar"), std::string::npos) << out.substr(0, 400);

  for (char const* passage : {" G 1 ", " E lost\n", " E start\n", " A Este modo aun no esta implementado\n",
                              " A coming soon!!!!!\n"})
    EXPECT_NE(trace.find(passage), std::string::npos) << "never reached:" << passage;
  EXPECT_EQ(trace.size() >= 3 ? trace.substr(trace.size() - 3) : trace, " X\n") << "did not leave through SALIR";
  static const std::string LEAVING = "descargando....descargado!\n";
  EXPECT_TRUE(out.size() >= LEAVING.size() && out.compare(out.size() - LEAVING.size(), LEAVING.size(), LEAVING) == 0);

  if (c.name == "selector.bmp" && c.expect == Expect::failure)
    expect_no_cursor(c, intact_menu);
}

TEST(BrokenData, EveryFileDamagedInTurnIsReportedAndPlayGoesOn)
{
  std::vector<Case> all = cases();
  ASSERT_GT(all.size(), 100u);
  SDL_Surface* intact_menu = 0;
  std::vector<Case*> running;
  size_t next = 0;
  while (next < all.size() || !running.empty()) {
    // The intact run goes alone first: its screens are the others' reference.
    size_t room = next == 0 ? 1 : RUNS_AT_ONCE;
    while (next < all.size() && running.size() < room) {
      start(all[next], int(next));
      running.push_back(&all[next++]);
    }
    int status = 0;
    pid_t done = wait(&status);
    for (size_t i = 0; i < running.size(); i++) {
      if (running[i]->pid != done)
        continue;
      Case& c = *running[i];
      check(c, status, intact_menu);
      if (c.name.empty())
        intact_menu = shot(c, "menu.bmp");
      remove_tree(c.dir);
      running.erase(running.begin() + i);
      break;
    }
  }
  SDL_FreeSurface(intact_menu);
}
