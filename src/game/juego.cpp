/*
 * Runs one game of falling 2 x 2 pieces, from loading its pictures to releasing them. Each start
 * needs a load before it, because both endings, leaving with Start and losing, unload everything.
 * Within a frame, input and the fall change posx and posy, then aterrizar or tocarsuelo writes a
 * stopped piece into the board red and brings up the next from the ring, and the bar sweeps before
 * the result is drawn, presented and traced. The fall, the bar and the button repeats count
 * frames, so the frame rate sets the game's speed.
 */
#include "game/juego.h"
#include <cstdio>
#include "gfx/batch.h"
#include "platform/platform.h"
#include "platform/pad.h"

static const int INICIO_X = 5, INICIO_Y = 0;
static const int ESPERA_TOPE = 1;
static const int CAIDA_TOPE = 12;
static const int FILA_PERDIDA = 1;
static const int FILA_SUELO = FILAS - 2;

// Frames per pixel the bar moves, so a larger value slows it.
static const int VELOCIDAD = 2;
static const int BARRA_INICIO = 12, BARRA_FIN = 252, BARRA_Y = 22;
static const int AVANCES_POR_BARRIDO = 7;
static const int BARRA_DESFASE = 52;

static const int FONDO_FRAMES = 8, FONDO_LIMITE = 200;
static const int TAMANO_FUENTE = 20;
static const int CUAD_X = 274, PUNTOS_Y = 100, PIEZAS_Y = 130, TEXTO_BAJO_CUAD = 8;
static const int BARRAABA_Y = 195;
// Column -2 is pixel -2 * 15 + 32 = 2, just left of the board; rows 0 and 3 leave one empty row
// between the previews.
static const int PREVIEW_X = -2, PREVIEW1_Y = 0, PREVIEW2_Y = 3;
static const int PIERDE_X = 60, PIERDE_Y = 105;
static const Uint32 PIERDE_MS = 4000;

// The 600 cells load the same two pictures: the loads share one batch, which
// decodes each file once and lets go of its files when the loads are done.
void Juego::load()
{
  {
    Batch lote;
    casilla.load("Data/casilla.png", 0, &lote);
    casilla1.load("Data/casilla1.png", 0, &lote);
    full1.load("Data/full1.png", 0, &lote);
    full2.load("Data/full2.png", 0, &lote);
    fondo.load("Data/fondoa.png", FONDO_FRAMES, FONDO_LIMITE, &lote);
    pantalla.load("Data/pantalla.png", 0, &lote);
    rejilla.load("Data/rejilla.png", 0, &lote);
    cuad.load("Data/cuad.png", 0, &lote);
    barra.load("Data/barra.png", 0, &lote);
    barraaba.load("Data/barraaba.png", 0, &lote);
    fuente.load("Data/font.ttf", TAMANO_FUENTE);
    color = SDL_Color{0, 0, 0, 0};
    for (Cuadrado& cuadrado : cuadrados)
      cuadrado.load(&lote);
  }
  // preparar resets neither the board nor velocidad, so a new game gets both from here.
  for (auto& columna : red)
    for (int& celda : columna)
      celda = VACIA;
  velocidad = VELOCIDAD;
  printf(">Juego cargado correctamente!\n");
}

void Juego::start(SDL_Surface* screen)
{
  preparar();
  while (fotograma(screen)) {
  }
}

void Juego::preparar()
{
  puntos = 0;
  ritmo = 0;
  actual = 0;
  posx = INICIO_X;
  posy = INICIO_Y;
  pasos = 0;
  barrax = BARRA_INICIO;
  caida = 0;
  esperamov = 0;
  esperagiro = 0;
  fotogramas = 0;
  cuadrados[0].move(posx, posy);
  printf("comienza el juego\n");
}

bool Juego::fotograma(SDL_Surface* screen)
{
  fotogramas++;
  contar();
  platform::poll(&evento);
  // The row before input and gravity: Down and the fall can both act in one frame, taking the
  // piece from row 4 to 6.
  int desde = posy;
  if (!mover()) {
    platform::trace("E start");
    unload();
    return false;
  }
  caer();
  colocar();
  if (!aterrizar(desde)) {
    platform::trace("E lost");
    pierde(screen);
    unload();
    return false;
  }
  // After a landing in aterrizar posy is already the next piece's 0, so no piece lands twice.
  tocarsuelo();
  barrer();
  dibujar(screen);
  platform::present(screen);
  trazar();
  return true;
}

// With tope 1 the counter runs 0, 1, 2, 0, so a held button acts every third frame.
void avanzar(int& contador, int tope)
{
  if (contador > tope)
    contador = -1;
  contador++;
}

void Juego::contar()
{
  avanzar(esperagiro, ESPERA_TOPE);
  avanzar(esperamov, ESPERA_TOPE);
}

// False when the player leaves with Start; the record is stale between
// events, so a held button keeps acting at the counters' pace.
bool Juego::mover()
{
  if (evento.type != SDL_JOYBUTTONDOWN)
    return true;
  switch (evento.jbutton.button) {
  case platform::PAD_LEFT:
    if (esperamov == 0 && calcularizq(posx, posy) == 0)
      posx--;
    break;
  case platform::PAD_RIGHT:
    if (esperamov == 0 && calcularder(posx, posy) == 0)
      posx++;
    break;
  // Not tested against the board here: aterrizar and tocarsuelo pull the piece back.
  case platform::PAD_DOWN:
    if (esperamov == 0)
      posy++;
    break;
  case platform::PAD_B:
    if (esperagiro == 0)
      pieza(actual).voltear();
    break;
  case platform::PAD_START:
    return false;
  }
  return true;
}

// caida runs from 0 to 12, one row every 13 frames; Down does not restart it.
void Juego::caer()
{
  if (caida == CAIDA_TOPE) {
    posy++;
    caida = -1;
  }
  caida++;
}

void Juego::colocar()
{
  pieza(actual).move(posx, posy);
}

// Every row the piece went down this frame is tested in turn, so a piece that
// moved two rows still lands on the first one that stops it, never over a cell.
// False when the game is lost.
bool Juego::aterrizar(int desde)
{
  int primera = posy > desde ? desde + 1 : posy;
  for (int fila = primera; fila <= posy; fila++) {
    if (calcularred(posx, fila) == 0)
      continue;
    // A loss returns before the piece is written to the board; a hit on row 2 gives posy 1 and
    // already loses.
    posy = fila - 1;
    if (posy <= FILA_PERDIDA)
      return false;
    pieza(actual).move(posx, posy);
    proxcuadrado();
    escurrir();
    return true;
  }
  return true;
}

void Juego::tocarsuelo()
{
  if (posy < FILA_SUELO)
    return;
  // Two rows in one frame can take the piece from 7 to 9, past the floor.
  posy = FILA_SUELO;
  pieza(actual).move(posx, posy);
  proxcuadrado();
}

// The division truncates toward zero: the first positions of a pass sweep
// column -1, which lies off the board, and column 1 gets a wider stretch.
static int columnabarrida(int barrax)
{
  // For example, 19 gives -33 / 15 + 1 = -1, 38 to 66 give 1, and 67 gives 2.
  return (barrax - BARRA_DESFASE) / LADO + 1;
}

void Juego::barrer()
{
  if (ritmo == velocidad) {
    ritmo = 0;
    barrax++;
    pasos++;
    if (pasos == AVANCES_POR_BARRIDO) {
      pasos = 0;
      limpiar(columnabarrida(barrax));
      escurrir();
    }
    // pasos carries over the wrap: a pass is 241 steps, 3 more than 34 sweeps of 7, so the first
    // sweep falls at 19 in the first pass and at 16 in the second.
    if (barrax > BARRA_FIN)
      barrax = BARRA_INICIO;
  }
  ritmo++;
}

static void marcador(Juego& juego, SDL_Surface* screen, int valor, int y)
{
  char texto[16];
  snprintf(texto, sizeof texto, "%d", valor);
  juego.cuad.putall(screen, CUAD_X, y);
  juego.fuente.write(screen, texto, CUAD_X, y + TEXTO_BAJO_CUAD, juego.color);
}

void Juego::dibujar(SDL_Surface* screen)
{
  fondo.animar(screen, 0, 0);
  rejilla.putall(screen, REJILLA_X, REJILLA_Y);
  barraaba.putall(screen, REJILLA_X, BARRAABA_Y);
  marcador(*this, screen, puntos, PUNTOS_Y);
  marcador(*this, screen, actual, PIEZAS_Y);
  // Previews are the ring's own pieces, moved aside; proxcuadrado moves the next one onto the
  // board when its turn comes.
  pieza(actual + 1).move(PREVIEW_X, PREVIEW1_Y);
  pieza(actual + 1).draw(screen);
  pieza(actual + 2).move(PREVIEW_X, PREVIEW2_Y);
  pieza(actual + 2).draw(screen);
  pieza(actual).draw(screen);
  // A board rule, not drawing: a frame that skipped dibujar would skip it too.
  unir();
  dibujarred(screen);
  barra.putall(screen, barrax, BARRA_Y);
}

void Juego::trazar()
{
  char tipos[Cuadrado::CELDAS + 1];
  for (int i = 0; i < Cuadrado::CELDAS; i++)
    tipos[i] = char('0' + pieza(actual).casillas[i].tipo);
  tipos[Cuadrado::CELDAS] = 0;
  char tablero[COLUMNAS * FILAS + 1];
  for (int columna = 0; columna < COLUMNAS; columna++)
    for (int fila = 0; fila < FILAS; fila++)
      tablero[columna * FILAS + fila] = char('0' + red[columna][fila]);
  tablero[COLUMNAS * FILAS] = 0;
  // The timing benchmark reads the number right after G and ignores 0, so fotogramas stays first
  // and counts from 1. The board goes column by column: column 3, row 4 is digit 34.
  platform::trace("G %d %d %d %d %d %d %d %d %d %d %d %s %s", fotogramas, actual, posx, posy, caida,
                 esperamov, esperagiro, puntos, barrax, ritmo, pasos, tipos, tablero);
}

void Juego::pierde(SDL_Surface* screen)
{
  pantalla.putall(screen, 0, 0);
  fuente.write(screen, "YOU LOOSE!!!!", PIERDE_X, PIERDE_Y, color);
  platform::present(screen);
  platform::wait(PIERDE_MS);
}

void Juego::unload()
{
  // A new picture of the game must be added here as well as in load.
  Sprite* imagenes[] = {&casilla, &casilla1, &full1, &full2, &pantalla,
                        &rejilla, &cuad, &barra, &barraaba};
  for (Sprite* imagen : imagenes)
    imagen->unload();
  fondo.unload();
  fuente.unload();
  for (Cuadrado& cuadrado : cuadrados)
    cuadrado.unload();
}

Cuadrado& Juego::pieza(int n)
{
  // At piece 149 the previews are slots 0 and 1.
  return cuadrados[n % PIEZAS];
}

// The landed piece is dealt new colours at once, so the ring never runs dry.
void Juego::proxcuadrado()
{
  Cuadrado& posada = pieza(actual);
  // Uses the piece's own x and y, so move must have run with the final row, and its colours, so
  // sortear comes after.
  rellenarred(posada.x, posada.y, posada.casillas[Cuadrado::ARRIBAIZQ].tipo,
              posada.casillas[Cuadrado::ARRIBADER].tipo, posada.casillas[Cuadrado::ABAJOIZQ].tipo,
              posada.casillas[Cuadrado::ABAJODER].tipo);
  posada.sortear();
  actual++;
  posx = INICIO_X;
  posy = INICIO_Y;
  pieza(actual).move(posx, posy);
}
