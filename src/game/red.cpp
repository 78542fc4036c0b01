/*
 * Holds the rules for landed cells. A piece is written into the board once it lands, escurrir
 * drops cells with nothing below them, unir marks 2 x 2 squares of one colour, and limpiar removes
 * marked squares for points, after which the board has to settle again.
 */
#include "game/juego.h"

static const int PUNTOS_CUADRADO = 25;

static bool enred(int columna, int fila)
{
  return columna >= 0 && columna < COLUMNAS && fila >= 0 && fila < FILAS;
}

// A marked cell counts as its plain colour, so a new square can share cells with one already
// marked: a 3 x 2 block ends with all six marked.
static int familia(int valor)
{
  if (valor == COLOR1 || valor == MARCADA1)
    return COLOR1;
  if (valor == COLOR2 || valor == MARCADA2)
    return COLOR2;
  return VACIA;
}

static bool marcada(int valor)
{
  return valor == MARCADA1 || valor == MARCADA2;
}

// Writes without a bounds test: x must be 0 to 14 and y 0 to 8.
void Juego::rellenarred(int x, int y, int arribaizq, int arribader, int abajoizq, int abajoder)
{
  red[x][y] = arribaizq;
  red[x + 1][y] = arribader;
  red[x][y + 1] = abajoizq;
  red[x + 1][y + 1] = abajoder;
}

// Below the board counts as solid, so a square reaching past row 9 is occupied.
int Juego::calcularred(int x, int y)
{
  int const columnas[] = {x, x + 1, x, x + 1};
  int const filas[] = {y, y, y + 1, y + 1};
  for (int i = 0; i < 4; i++)
    if (!enred(columnas[i], filas[i]) || red[columnas[i]][filas[i]] != VACIA)
      return 1;
  return 0;
}

int Juego::calcularizq(int x, int y)
{
  if (x == 0)
    return 1;
  return red[x - 1][y] != VACIA || red[x - 1][y + 1] != VACIA;
}

int Juego::calcularder(int x, int y)
{
  if (x == COLUMNAS - 2)
    return 1;
  return red[x + 2][y] != VACIA || red[x + 2][y + 1] != VACIA;
}

// Rows are visited downward, so a cell that moves is met again and keeps falling.
int Juego::pasada()
{
  int movidas = 0;
  for (int fila = 0; fila < FILAS - 1; fila++)
    for (int columna = 0; columna < COLUMNAS; columna++)
      if (red[columna][fila] != VACIA && red[columna][fila + 1] == VACIA) {
        red[columna][fila + 1] = red[columna][fila];
        red[columna][fila] = VACIA;
        movidas++;
      }
  return movidas;
}

// One pass is not enough for a stack: with cells in rows 0 and 1 of an otherwise empty column, the
// first pass drops the lower one to row 9, the second drops the upper one to row 8, and the third
// moves nothing.
void Juego::escurrir()
{
  while (pasada() > 0) {
  }
}

static bool todas(int red[COLUMNAS][FILAS], int x, int y, int color)
{
  return familia(red[x][y]) == color && familia(red[x + 1][y]) == color &&
         familia(red[x][y + 1]) == color && familia(red[x + 1][y + 1]) == color;
}

static void marcar(int red[COLUMNAS][FILAS], int x, int y, int marca)
{
  red[x][y] = red[x + 1][y] = red[x][y + 1] = red[x + 1][y + 1] = marca;
}

void Juego::unir()
{
  for (int fila = 0; fila < FILAS - 1; fila++)
    for (int columna = 0; columna < COLUMNAS - 1; columna++) {
      if (todas(red, columna, fila, COLOR1))
        marcar(red, columna, fila, MARCADA1);
      if (todas(red, columna, fila, COLOR2))
        marcar(red, columna, fila, MARCADA2);
    }
}

// Each marked cell of the column takes its whole square with it, whatever the
// other three hold; cells off the board are left alone.
void Juego::limpiar(int columna)
{
  if (columna < 0 || columna >= COLUMNAS)
    return;
  // Going down, marked rows 6 to 9 score twice: row 6 empties 6 and 7, row 8 empties 8 and 9, so
  // 50 points.
  for (int fila = 0; fila < FILAS; fila++) {
    if (!marcada(red[columna][fila]))
      continue;
    for (int dx = 0; dx < 2; dx++)
      for (int dy = 0; dy < 2; dy++)
        if (enred(columna + dx, fila + dy))
          red[columna + dx][fila + dy] = VACIA;
    puntos += PUNTOS_CUADRADO;
  }
}

void Juego::dibujarred(SDL_Surface* screen)
{
  // Indexed by cell value, so the order must follow the constants; slot 0 is not reached because
  // empty cells are skipped.
  Sprite* imagenes[] = {0, &casilla, &casilla1, &full1, &full2};
  for (int fila = 0; fila < FILAS; fila++)
    for (int columna = 0; columna < COLUMNAS; columna++)
      if (red[columna][fila] != VACIA)
        imagenes[red[columna][fila]]->putall(screen, pixelx(columna), pixely(fila));
}
