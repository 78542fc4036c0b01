#include <cstdint>

// The game deals its pieces from rand(), never seeded. The browser's and
// Windows' C libraries draw other sequences than the GNU C library's, so
// those builds carry the latter's generator and deal the same pieces as
// Linux: an additive feedback over 31 words, seeded by a linear congruence,
// the first 310 draws thrown away.
namespace {

const int DEGREE = 31, SEPARATION = 3, DISCARDED = 310;
const int64_t MODULUS = 2147483647, MULTIPLIER = 16807;

class Generator {
public:
  uint32_t state[DEGREE] = {};
  int front = SEPARATION;
  int rear = 0;

  void seed(unsigned seed);
  int draw();
};

void Generator::seed(unsigned seed)
{
  int64_t word = seed == 0 ? 1 : seed;
  state[0] = uint32_t(word);
  for (int i = 1; i < DEGREE; i++) {
    word = word * MULTIPLIER % MODULUS;
    state[i] = uint32_t(word);
  }
  front = SEPARATION;
  rear = 0;
  for (int i = 0; i < DISCARDED; i++)
    draw();
}

int Generator::draw()
{
  state[front] += state[rear];
  int result = int(state[front] >> 1);
  front = (front + 1) % DEGREE;
  rear = (rear + 1) % DEGREE;
  return result;
}

Generator generator;
bool seeded = false;

}

extern "C" void srand(unsigned seed)
{
  generator.seed(seed);
  seeded = true;
}

extern "C" int rand(void)
{
  if (!seeded)
    srand(1);
  return generator.draw();
}
