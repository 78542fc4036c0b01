// Inside the program's own scope, where its files and environment are: the
// game's data sits in /korvel and the game starts there, as from a folder
// holding Data/. A run (tools/web-run) starts it instead in the folder the
// runner was started in, rebuilt here with the run's files, so that every path
// the player gave means what it means natively; its outputs go back at exit.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var HOME = '/korvel';
  var run = Module['korvelRun'];
  // The page sizes the screen; the program's window is the screen itself,
  // drawn by SDL's own software renderer into a plain canvas, whose pixels
  // are then exactly the screen's, for F12 to save.
  ENV['KORVEL_SCALE'] = '1';
  ENV['SDL_RENDER_DRIVER'] = 'software';
  // The program yields once a frame itself, where it paces; SDL's own yield
  // after each frame shown would be a second one.
  ENV['SDL_EMSCRIPTEN_ASYNCIFY'] = '0';
  FS.mkdirTree(HOME);
  if (!run) {
    FS.chdir(HOME);
    return;
  }
  Object.keys(run.env || {}).forEach(function (name) { ENV[name] = run.env[name]; });
  (run.dirs || []).forEach(function (dir) { FS.mkdirTree(dir); });
  Object.keys(run.contents || {}).forEach(function (path) {
    FS.mkdirTree(PATH.dirname(path));
    FS.writeFile(path, run.contents[path]);
  });
  FS.mkdirTree(run.start);
  if (!FS.analyzePath(run.start + '/Data').exists) FS.symlink(HOME + '/Data', run.start + '/Data');
  FS.chdir(run.start);
});

// A file of the program's: F9's replay, taken out for the page to hand on;
// read where it stays (a proof watching a run's trace as it grows).
Module['korvelFile'] = function (path, take) {
  var bytes = FS.readFile(path);
  if (take) FS.unlink(path);
  return bytes;
};

Module['onExit'] = function (status) {
  var run = Module['korvelRun'];
  var files = {};
  ((run && run.collect) || []).forEach(function (path) {
    var found = FS.analyzePath(path);
    if (found.exists && FS.isFile(found.object.mode)) files[path] = FS.readFile(path);
  });
  Module['korvelEnded'](status, files);
};
