#include <cstdint>
#include <cstdlib>

// The native builds draw rand() from glibc, and every game deals its pieces
// from it; the browser's C library draws another sequence. So the browser
// build carries glibc's own generator: an additive feedback over 31 words,
// seeded by a linear congruence, the first 310 draws thrown away.
namespace {

const int DEGREE = 31, SEPARATION = 3, DISCARDED = 310;
const int32_t MODULUS = 2147483647, MULTIPLIER = 16807, QUOTIENT = 127773, REMAINDER = 2836;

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
  int32_t word = seed == 0 ? 1 : int32_t(seed);
  state[0] = uint32_t(word);
  // Schrage's method: 16807 * word mod 2^31 - 1 without overflow.
  for (int i = 1; i < DEGREE; i++) {
    word = MULTIPLIER * (word % QUOTIENT) - REMAINDER * (word / QUOTIENT);
    if (word < 0)
      word += MODULUS;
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
