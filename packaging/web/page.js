// The page around korvel: loads the program and its data, scales the screen,
// takes the keys, a gamepad and a touch pad, and ends on a page that offers to
// play again. The program runs unchanged. The page takes nothing from its
// address; a run of tools/web-run is handed in by a script of the runner's
// own, set before this one (window.korvelRun).
'use strict';

(function () {
  var WIDTH = 320, HEIGHT = 240;
  var CONTROLS = window.KORVEL_CONTROLS;
  var VERSION = document.documentElement.dataset.version || '';
  var canvas = document.getElementById('canvas');
  // The program sends every frame's pixels from the processor: a canvas kept
  // there (not in a GPU's memory) and opaque takes them for a fraction of the
  // cost. SDL then draws into this same context.
  canvas.getContext('2d', { willReadFrequently: true, alpha: false });
  var stage = document.getElementById('stage');
  var loading = document.getElementById('loading');
  var loadingText = document.getElementById('loading-text');
  var barFill = document.getElementById('bar-fill');
  var message = document.getElementById('message');
  var note = document.getElementById('note');
  var ended = document.getElementById('ended');
  var endedText = document.getElementById('ended-text');
  var fullscreenButton = document.getElementById('fullscreen');
  var pads = [document.getElementById('pad-move'), document.getElementById('pad-act')];
  var run = window.korvelRun || null;

  document.getElementById('help').textContent = CONTROLS.help;

  // What a run left behind, for whoever drives the page (tools/web-run).
  var report = { status: null, failure: null, stdout: [], stderr: [], files: {}, shots: [],
    started: null, shown: null, errors: [] };
  window.korvel = report;
  var whenEnded = [];
  report.ended = new Promise(function (resolve) { whenEnded.push(resolve); });

  function finish() {
    whenEnded.forEach(function (resolve) { resolve(report.status); });
  }

  // A word or line quoted from what the player gave (a file's name, its
  // first line) is cut to a short prefix: a file may hold megabytes of one.
  var QUOTED_MOST = 40;
  function quoted(text) {
    return text.length > QUOTED_MOST ? text.slice(0, QUOTED_MOST) + '\u2026' : text;
  }

  // korvel's lines on standard error, kept under the screen; the newest show,
  // each cut where it would fill the page (all of it is in the console).
  var MESSAGE_LINES = 200;
  var MESSAGE_LINE_MOST = 200;
  function say(text) {
    var lines = message.textContent ? message.textContent.split('\n') : [];
    lines.push(text.length > MESSAGE_LINE_MOST ? text.slice(0, MESSAGE_LINE_MOST) + '\u2026' : text);
    message.textContent = lines.slice(-MESSAGE_LINES).join('\n');
    message.hidden = false;
    message.scrollTop = message.scrollHeight;
    layout();
  }

  // A passing word (a saved shot): one line, replaced by the next.
  function tellOnce(text) {
    note.textContent = text;
    note.hidden = false;
    layout();
  }

  // A failure before or instead of play: the screen shows why, never a blank box.
  function fail(text) {
    if (report.failure !== null) return;
    report.failure = text;
    console.error('korvel: ' + text);
    loading.hidden = false;
    loadingText.textContent = text;
    document.getElementById('bar').hidden = true;
    finish();
  }

  // ---- Scaling: the largest whole multiple of the screen that fits, in device pixels.

  function touchPad() {
    return !pads[0].hidden;
  }

  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var portrait = window.innerHeight > window.innerWidth;
    stage.classList.toggle('portrait', portrait);
    var room = stage.getBoundingClientRect();
    var width = room.width, height = room.height;
    if (touchPad()) {
      var pad = pads[0].getBoundingClientRect();
      if (portrait) height -= pad.height + 16;
      else width -= 2 * (pad.width + 16);
    }
    var times = Math.floor(Math.min(width * ratio / WIDTH, height * ratio / HEIGHT));
    times = Math.max(times, 1);
    canvas.style.width = (WIDTH * times / ratio) + 'px';
    canvas.style.height = (HEIGHT * times / ratio) + 'px';
    // Centred, the screen may fall between two device pixels: it is moved
    // onto whole ones, so that each of its pixels stays a sharp square.
    // Padding the stage's far sides by twice the fraction moves the centred
    // screen back by it.
    stage.style.paddingRight = stage.style.paddingBottom = '';
    var at = canvas.getBoundingClientRect();
    var fx = at.left * ratio - Math.floor(at.left * ratio), fy = at.top * ratio - Math.floor(at.top * ratio);
    if (fx > 0.01) stage.style.paddingRight = (2 * fx / ratio) + 'px';
    if (fy > 0.01) stage.style.paddingBottom = (2 * fy / ratio) + 'px';
  }

  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  document.addEventListener('webkitfullscreenchange', layout);

  // ---- Window keys: F11 and Alt+Enter switch full screen, F12 saves the screen.

  // Full screen only where the browser offers it (an iPhone has none, a frame
  // may be refused it); a refusal changes nothing.
  var root = document.documentElement;
  var enter = root.requestFullscreen || root.webkitRequestFullscreen;
  var leave = document.exitFullscreen || document.webkitExitFullscreen;
  var fullscreenOffered = !!(enter && (document.fullscreenEnabled || document.webkitFullscreenEnabled));
  fullscreenButton.hidden = !fullscreenOffered;

  function toggleFullscreen() {
    if (!fullscreenOffered) return;
    var asked;
    try {
      asked = (document.fullscreenElement || document.webkitFullscreenElement) ?
        leave.call(document) : enter.call(root);
    } catch (error) {
      return;
    }
    if (asked && asked.catch) asked.catch(function () {});
  }
  fullscreenButton.addEventListener('click', function (event) {
    toggleFullscreen();
    event.currentTarget.blur();
  });

  function two(n) { return (n < 10 ? '0' : '') + n; }

  // korvel-20261216-164501-123.png, as the desktop names its shots.
  function shotName(now) {
    var ms = now.getMilliseconds();
    return 'korvel-' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
      two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) + '-' +
      (ms < 100 ? '0' : '') + two(ms) + '.png';
  }

  function download(blob, name) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  // The canvas holds the screen as last presented, also during a fixed pause.
  // A run takes its shots back through its report; a player downloads them.
  function saveShot() {
    var name = shotName(new Date());
    canvas.toBlob(function (png) {
      if (!png) {
        tell('korvel: ' + name + ': cannot save the shot: the screen could not be read', true);
        return;
      }
      if (run) {
        png.arrayBuffer().then(function (bytes) {
          report.shots.push({ name: name, bytes: new Uint8Array(bytes) });
          tell('korvel: shot saved as ' + name, false);
        });
        return;
      }
      download(png, name);
      tell('korvel: shot saved as ' + name, false);
    }, 'image/png');
  }

  // ---- Keys, touch pad and gamepads, all as the keys the desktop maps to the pad.

  // The first key of each pad button stands for it.
  var KEY_OF = {};
  var MAPPED = {};
  CONTROLS.keys.forEach(function (key) {
    if (!(key.pad in KEY_OF)) KEY_OF[key.pad] = key;
    MAPPED[key.code] = key;
  });

  function sendKey(key, down) {
    var event = new KeyboardEvent(down ? 'keydown' : 'keyup',
      { key: key.key, code: key.code, bubbles: true, cancelable: true });
    // Set only through the legacy fields, which a made-up event lacks.
    Object.defineProperty(event, 'keyCode', { get: function () { return key.keyCode; } });
    Object.defineProperty(event, 'which', { get: function () { return key.keyCode; } });
    window.dispatchEvent(event);
  }

  // A key stays down while any of its sources (the keyboard, a touch, a
  // gamepad's control) holds it, as one pad button does.
  var holders = {};
  function hold(key, source, down) {
    if (watching) {
      if (down) watchingPressed(key);
      return;
    }
    var set = holders[key.code] || (holders[key.code] = {});
    var before = Object.keys(set).length > 0;
    if (down) set[source] = true;
    else delete set[source];
    var after = Object.keys(set).length > 0;
    if (before !== after) sendKey(key, after);
  }

  function releaseAll(prefix) {
    Object.keys(holders).forEach(function (code) {
      Object.keys(holders[code]).forEach(function (source) {
        if (source.indexOf(prefix) === 0) hold(MAPPED[code], source, false);
      });
    });
  }

  var enterTaken = false;   // Alt+Enter went to full screen; so does its release
  function enterKey(event) {
    return event.code === 'Enter' || event.code === 'NumpadEnter';
  }

  // Seen before the program's own listeners: the window keys never reach it,
  // and the keyboard's pad keys reach it through their holders.
  window.addEventListener('keydown', function (event) {
    if (!event.isTrusted) return;
    var action = null;
    if (enterKey(event) && event.altKey) {
      enterTaken = true;
      action = toggleFullscreen;
    } else if (event.code === 'F11') {
      action = toggleFullscreen;
    } else if (event.code === 'F12') {
      action = saveShot;
    } else if (MAPPED[event.code]) {
      event.preventDefault();
      event.stopImmediatePropagation();
      hold(MAPPED[event.code], 'keyboard', true);
      return;
    }
    if (!action) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (!event.repeat) action();
  }, true);
  window.addEventListener('keyup', function (event) {
    if (!event.isTrusted) return;
    var taken = event.code === 'F11' || event.code === 'F12' || (enterKey(event) && enterTaken);
    if (enterKey(event)) enterTaken = false;
    if (!taken && MAPPED[event.code]) {
      hold(MAPPED[event.code], 'keyboard', false);
      taken = true;
    }
    if (!taken) return;
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);

  // A page that loses the focus sees no more releases: what was held lets go.
  var away = false;   // the page has lost the focus; pads are not read meanwhile
  window.addEventListener('focus', function () { away = false; });
  window.addEventListener('blur', function () {
    away = true;
    enterTaken = false;
    releaseAll('');
    Array.prototype.forEach.call(document.querySelectorAll('.pad .held'), function (button) {
      button.classList.remove('held');
    });
    touches = {};
  });

  function showTouchPad() {
    if (touchPad()) return;
    pads.forEach(function (pad) { pad.hidden = false; });
    layout();
  }
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) showTouchPad();
  window.addEventListener('touchstart', showTouchPad, { passive: true });

  // Each finger holds the button under it; one sliding over the D-pad moves
  // from arrow to arrow, and several fingers make chords.
  var touches = {};   // pointer id -> the button it holds
  function buttonAt(pad, x, y) {
    var found = null;
    Array.prototype.forEach.call(pad.querySelectorAll('button'), function (button) {
      var box = button.getBoundingClientRect();
      if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) found = button;
    });
    return found;
  }
  function touchOn(pointer, button) {
    var was = touches[pointer] || null;
    if (was === button) return;
    if (was) {
      was.classList.remove('held');
      hold(KEY_OF[was.dataset.pad], 'touch-' + pointer, false);
    }
    if (button) {
      touches[pointer] = button;
      button.classList.add('held');
      hold(KEY_OF[button.dataset.pad], 'touch-' + pointer, true);
    } else {
      delete touches[pointer];
    }
  }
  pads.forEach(function (pad) {
    pad.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      try {
        pad.setPointerCapture(event.pointerId);
      } catch (error) {
        // a pointer the browser no longer tracks: it still presses
      }
      touchOn(event.pointerId, buttonAt(pad, event.clientX, event.clientY));
    });
    pad.addEventListener('pointermove', function (event) {
      if (!(event.pointerId in touches)) return;
      event.preventDefault();
      touchOn(event.pointerId, buttonAt(pad, event.clientX, event.clientY));
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (kind) {
      pad.addEventListener(kind, function (event) {
        touchOn(event.pointerId, null);
      });
    });
  });

  // The desktop's controller mapping (controls.js, made from the program's):
  // on the standard layout the D-pad and the left stick move, the south and
  // east buttons are B, Start is Start; a stick direction presses past half
  // its travel and lets go under a quarter. A pad without the standard layout
  // plays by its raw buttons, as on the desktop.
  var stickHeld = {};

  // A browser shows a pad to a page only once a button is pressed on it,
  // mostly after start-up, when SDL 1.2 has long listed its joysticks; so the
  // page reads the pads itself, and the program is shown none, lest a pad
  // seen at start-up play twice. A browser that forbids the page its pads
  // plays without them.
  var gamepads = null;
  try {
    if (navigator.getGamepads) gamepads = navigator.getGamepads.bind(navigator);
    navigator.getGamepads = function () { return []; };
  } catch (error) {
    gamepads = null;
  }

  function readPad(pad) {
    var source = 'pad' + pad.index + '-';
    if (pad.mapping !== 'standard') {
      pad.buttons.forEach(function (button, number) {
        if (KEY_OF[number]) hold(KEY_OF[number], source + 'raw' + number, !!button.pressed);
      });
      return;
    }
    CONTROLS.buttons.forEach(function (entry) {
      var button = pad.buttons[entry.button];
      hold(KEY_OF[entry.pad], source + entry.button, !!(button && button.pressed));
    });
    CONTROLS.sticks.forEach(function (entry) {
      var name = source + 'stick' + entry.axis + entry.sign;
      var travel = entry.sign * Math.trunc((pad.axes[entry.axis] || 0) * CONTROLS.axisRange);
      var held = travel >= (stickHeld[name] ? CONTROLS.release : CONTROLS.press);
      stickHeld[name] = held;
      hold(KEY_OF[entry.pad], name, held);
    });
  }

  function readGamepads() {
    var list;
    try {
      list = gamepads();
    } catch (error) {
      console.warn('korvel: the gamepads cannot be read: ' + error.message);
      return;
    }
    for (var i = 0; !away && list && i < list.length; i++)
      if (list[i] && list[i].connected !== false) readPad(list[i]);
    requestAnimationFrame(readGamepads);
  }
  window.addEventListener('gamepaddisconnected', function (event) {
    releaseAll('pad' + event.gamepad.index + '-');
  });

  // ---- The program's output: lines to the browser's console, every byte kept.

  function Stream(log, keep, shown) {
    var line = [];
    var decoder = new TextDecoder();
    this.put = function (byte) {
      if (byte === null || byte === undefined) return;
      byte &= 255;
      keep.push(byte);
      if (byte !== 10) {
        line.push(byte);
        return;
      }
      var text = decoder.decode(new Uint8Array(line));
      line = [];
      log(text);
      if (shown(text)) say(text);
    };
  }
  // What korvel tells of a problem is shown on the page as well.
  var stdout = new Stream(console.log.bind(console), report.stdout, function (text) {
    return /error/i.test(text);
  });
  var passing = null;   // the page's own line in hand, told apart from korvel's
  var stderr = new Stream(console.warn.bind(console), report.stderr, function (text) {
    if (replaySaved(text)) return false;
    if (text !== passing) return true;
    tellOnce(text);
    return false;
  });

  // A line of the page's own on standard error, as the desktop tells its
  // shots; a saved shot is no error.
  function tell(text, error) {
    passing = error ? null : text;
    new TextEncoder().encode(text + '\n').forEach(stderr.put);
    passing = null;
  }

  // ---- Replays: F9's, downloaded; one watched afresh, paced, from a file the
  // player picks or drops. The page starts again to watch it, so the replay
  // waits in the tab's storage meanwhile, its bytes exactly as dropped
  // (base64: the storage keeps text); the game goes on where a file is
  // refused.

  var REPLAY_SAVED = 'korvel: replay saved as ';
  var REPLAY_WAITING = 'korvel-replay';
  var REPLAY_BYTES_MAX = 8 << 20;   // as the program reads at most
  var REPLAY_AT = '/replay';        // where the watched replay lies in the program's files
  var replayLine = document.getElementById('replay');
  var replayFile = document.getElementById('replay-file');
  var watching = null;              // the replay being watched: { name, bytes }

  function showReplayLine(text) {
    replayLine.textContent = text;
    replayLine.hidden = false;
    layout();
  }

  // The program's line for a replay F9 saved: a run takes it back with its
  // shots, a player downloads it.
  function replaySaved(text) {
    if (text.indexOf(REPLAY_SAVED) !== 0 || !window.Module || !Module.korvelFile) return false;
    var path = text.slice(REPLAY_SAVED.length);
    var name = path.slice(path.lastIndexOf('/') + 1);
    var bytes;
    try {
      bytes = Module.korvelFile(path, true);
    } catch (error) {
      return false;
    }
    if (run) {
      report.shots.push({ name: name, bytes: bytes });
      tellOnce(text);
      return true;
    }
    download(new Blob([bytes], { type: 'application/x-korvel-replay' }), name);
    tellOnce(REPLAY_SAVED + name);
    return true;
  }

  // The first line of a file's bytes (after a byte-order mark), as text.
  function firstLine(bytes) {
    var end = bytes.indexOf(10);
    return new TextDecoder().decode(bytes.subarray(0, end < 0 ? bytes.length : end))
      .replace(/^\ufeff/, '').replace(/\r$/, '');
  }

  // Why a file's bytes cannot be watched here, or null: its first line must
  // be this korvel's replay's.
  function replayRefusal(name, bytes) {
    var first = firstLine(bytes);
    var mark = CONTROLS.replayFirstLine.replace(/ [^ ]*$/, '');
    if (first.indexOf(mark) !== 0) return quoted(name) + ' is not a korvel replay.';
    if (first !== CONTROLS.replayFirstLine)
      return quoted(name) + ' is a replay of another korvel (' + quoted(first.slice(mark.length + 1)) +
        '); this one is ' + CONTROLS.replayFirstLine.slice(mark.length + 1) + '.';
    return null;
  }

  function base64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 32768)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
    return btoa(text);
  }

  function unbase64(text) {
    var chars = atob(text);
    var bytes = new Uint8Array(chars.length);
    for (var i = 0; i < chars.length; i++) bytes[i] = chars.charCodeAt(i);
    return bytes;
  }

  // A file too long is refused by its size, before any of it is read.
  function watchReplay(file) {
    if (!file || run) return;
    if (file.size > REPLAY_BYTES_MAX) {
      showReplayLine(quoted(file.name) + ' is too long to be a replay.');
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      var refusal = replayRefusal(file.name, bytes);
      if (refusal) {
        showReplayLine(refusal);
        return;
      }
      try {
        sessionStorage.setItem(REPLAY_WAITING, JSON.stringify({ name: file.name, bytes: base64(bytes) }));
      } catch (error) {
        showReplayLine(quoted(file.name) + ' cannot be watched: this browser keeps no room for it.');
        return;
      }
      window.location.reload();
    }, function (error) {
      showReplayLine(quoted(file.name) + ' cannot be read: ' + error.message);
    });
  }

  // The replay waiting to be watched, taken once: a reload starts afresh.
  function waitingReplay() {
    var kept = null;
    try {
      kept = sessionStorage.getItem(REPLAY_WAITING);
      sessionStorage.removeItem(REPLAY_WAITING);
    } catch (error) {
      return null;
    }
    if (!kept) return null;
    var replay = JSON.parse(kept);
    return { name: replay.name, bytes: unbase64(replay.bytes) };
  }

  // The program's settings to watch it: the replay as its pad script.
  function watchingRun() {
    watching = waitingReplay();
    if (!watching) return null;
    var path = REPLAY_AT + '/' + 'watched.replay';
    var contents = {};
    contents[path] = watching.bytes;
    showReplayLine('Watching the replay ' + quoted(watching.name) + '. Start (Escape) ends it.');
    return { start: REPLAY_AT, env: { KORVEL_PAD_SCRIPT: path }, contents: contents };
  }

  // While a replay plays, the keyboard, pads and touch only end it, by Start.
  function watchingPressed(key) {
    if (key.pad === MAPPED.Escape.pad) window.location.reload();
  }

  function replayEnded(status) {
    endedText.textContent = status === 0 ? 'The replay ' + quoted(watching.name) + ' has ended.' :
      'The replay stopped with an error (status ' + status + ').';
    showReplayLine('The replay has ended.');
  }

  document.getElementById('watch').addEventListener('click', function (event) {
    event.currentTarget.blur();
    replayFile.click();
  });
  replayFile.addEventListener('change', function () {
    watchReplay(replayFile.files[0]);
    replayFile.value = '';
  });
  document.addEventListener('dragover', function (event) {
    event.preventDefault();
  });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    watchReplay(event.dataTransfer && event.dataTransfer.files[0]);
  });

  // ---- A run's settings (tools/web-run): the files the game reads come with it.

  function readRun() {
    if (!run) return Promise.resolve(null);
    run.contents = {};
    Object.keys(run.files || {}).forEach(function (path) {
      run.contents[path] = unbase64(run.files[path]);
    });
    return Promise.resolve(run);
  }

  // ---- Loading: the program and its data, counted together on the bar.

  var loaded = { wasm: 0, wasmTotal: 0, data: 0, dataTotal: 0 };
  report.loading = loaded;
  function progress() {
    var total = loaded.wasmTotal + loaded.dataTotal;
    barFill.style.width = (total > 0 ? Math.min(100, Math.round(100 * (loaded.wasm + loaded.data) / total)) : 0) + '%';
  }

  // Every file of one build carries the build's version, so that a cached
  // file of another build is never taken for it.
  function versioned(name) {
    return VERSION ? name + '?v=' + VERSION : name;
  }

  function load(src) {
    return new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = versioned(src);
      script.onload = resolve;
      script.onerror = function () { reject(new Error(src + ' could not be loaded')); };
      document.body.appendChild(script);
    });
  }

  // The program, read with its progress counted (it is the largest file).
  function fetchProgram(name) {
    return fetch(versioned(name)).then(function (response) {
      if (!response.ok) throw new Error(name + ' could not be loaded (' + response.status + ')');
      loaded.wasmTotal = +response.headers.get('Content-Length') || 0;
      if (!response.body || !response.body.getReader || !loaded.wasmTotal) return response.arrayBuffer();
      var reader = response.body.getReader();
      var parts = [];
      function more() {
        return reader.read().then(function (step) {
          if (step.done) return new Blob(parts).arrayBuffer();
          parts.push(step.value);
          loaded.wasm += step.value.length;
          progress();
          return more();
        });
      }
      return more();
    });
  }

  var startedPlay = false;

  // Errors of any script once korvel plays (a browser extension's, a refused
  // request) are the console's business: they never cover the game.
  function scriptError(text) {
    if (startedPlay) {
      report.errors.push(text);
      console.warn('korvel: ' + text);
    } else {
      fail('korvel could not start: ' + text);
    }
  }
  window.addEventListener('error', function (event) {
    scriptError(event.error && event.error.message || event.message);
  });
  window.addEventListener('unhandledrejection', function (event) {
    scriptError(event.reason && event.reason.message || String(event.reason));
  });

  function start(run) {
    window.Module = {
      canvas: canvas,
      korvelRun: run,
      stdout: stdout.put,
      stderr: stderr.put,
      locateFile: function (name) { return versioned(name); },
      instantiateWasm: function (imports, ready) {
        fetchProgram('korvel.wasm').then(function (bytes) {
          return WebAssembly.instantiate(bytes, imports);
        }).then(function (made) {
          ready(made.instance, made.module);
        }, function (error) {
          fail('korvel could not start: ' + error.message);
        });
        return {};
      },
      setStatus: function (text) {
        var counts = /\((\d+)\/(\d+)\)/.exec(text);
        if (counts) {
          loaded.data = +counts[1];
          loaded.dataTotal = +counts[2];
          progress();
        }
      },
      monitorRunDependencies: function () {},
      onAbort: function (what) { fail('korvel stopped: ' + what); },
      postRun: [function () {
        // The intro picture is on the screen once the program first yields.
        report.shown = performance.now();
        startedPlay = true;
        loading.hidden = true;
      }],
      korvelEnded: function (status, files) {
        report.status = status;
        report.files = files;
        endedText.textContent = status === 0 ? 'Thanks for playing korvel.' :
          'korvel stopped with an error (status ' + status + ').';
        if (watching) replayEnded(status);
        ended.hidden = false;
        document.getElementById('again').focus();
        finish();
      },
    };
    return load('korvel-data.js').then(function () { return load('korvel.js'); });
  }

  document.getElementById('again').addEventListener('click', function () {
    window.location.reload();
  });

  // Kept for a visit with the server gone (sw.js); a run is not a visit.
  function keepOffline() {
    if (run || !('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register(versioned('sw.js')).catch(function (error) {
      console.warn('korvel: not kept for offline play: ' + error.message);
    });
  }

  // The program and its data are most of the page's bytes and work: they load
  // once its first frame is on the screen, which then waits for neither. A
  // browser that does not say when, or a page hidden meanwhile, waits a second
  // at most.
  var FIRST_FRAME_WAIT = 1000;
  function afterFirstFrame() {
    return new Promise(function (resolve) {
      var told = window.PerformanceObserver && PerformanceObserver.supportedEntryTypes || [];
      if (document.hidden || told.indexOf('paint') < 0) return resolve();
      new PerformanceObserver(function (list, observer) {
        if (!list.getEntriesByName('first-contentful-paint').length) return;
        observer.disconnect();
        resolve();
      }).observe({ type: 'paint', buffered: true });
      setTimeout(resolve, FIRST_FRAME_WAIT);
    });
  }

  layout();
  report.started = performance.now();
  if (window.location.protocol === 'file:') {
    fail('korvel\'s page must come from a web server: a browser does not let a page opened as a ' +
         'file load its program. Serve this folder (for example: python3 -m http.server) and ' +
         'open the address the server gives.');
    return;
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run WebAssembly, which korvel needs. A current browser plays it.');
    return;
  }
  if (gamepads) requestAnimationFrame(readGamepads);
  keepOffline();
  afterFirstFrame().then(readRun).then(function (given) {
    return start(given || watchingRun());
  }).catch(function (error) {
    fail('korvel could not start: ' + error.message);
  });
})();
