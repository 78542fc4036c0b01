#include <cstdint>
#include <cstdlib>

// The game deals its pieces' colours with rand(), never seeded. Windows' C
// library draws another sequence than the GNU C library's, so korvel.exe
// carries the latter's generator, as its recurrence is documented, and deals
// the same pieces as every other build.
namespace {

// An additive feedback generator: r[i] = r[i-31] + r[i-3] modulo 2^32,
// started from the seed by multiplying by 16807 modulo 2^31 - 1; its first
// 310 draws are thrown away, and each draw gives r >> 1.
class GnuRandom {
public:
  static const int LAG = 31, SHORT_LAG = 3, FIRST_FED = 34, THROWN_AWAY = 310;
  static const int64_t MULTIPLIER = 16807, MODULUS = 2147483647;

  uint32_t ring[LAG] = {};
  int at = FIRST_FED;

  explicit GnuRandom(int32_t seed)
  {
    int64_t value = seed == 0 ? 1 : seed;
    ring[0] = uint32_t(value);
    for (int i = 1; i < LAG; i++) {
      value = value * MULTIPLIER % MODULUS;
      if (value < 0)
        value += MODULUS;
      ring[i] = uint32_t(value);
    }
    for (int i = 0; i < THROWN_AWAY; i++)
      draw();
  }

  int draw()
  {
    uint32_t& slot = ring[at % LAG];
    slot += ring[(at - SHORT_LAG) % LAG];
    at = (at + 1) % LAG + LAG;
    return int(slot >> 1);
  }
};

}

// The sequence of an unseeded generator, seed 1.
extern "C" int rand(void)
{
  static GnuRandom random(1);
  return random.draw();
}
