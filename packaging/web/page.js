// The page around korvel: loads the program and its data, scales the screen,
// takes the keys, a gamepad and a touch pad, and ends on a page that offers to
// play again. The program runs unchanged; a run's settings (tools/web-run),
// named in the address, come only from files of this page's own origin.
'use strict';

(function () {
  var WIDTH = 320, HEIGHT = 240;
  var canvas = document.getElementById('canvas');
  var stage = document.getElementById('stage');
  var box = document.getElementById('screen-box');
  var loading = document.getElementById('loading');
  var loadingText = document.getElementById('loading-text');
  var barFill = document.getElementById('bar-fill');
  var message = document.getElementById('message');
  var ended = document.getElementById('ended');
  var pads = [document.getElementById('pad-move'), document.getElementById('pad-act')];

  // What a run left behind, for whoever drives the page (tools/web-run).
  var report = { status: null, failure: null, stdout: [], stderr: [], files: {}, started: null, shown: null };
  window.korvel = report;
  var whenEnded = [];
  report.ended = new Promise(function (resolve) { whenEnded.push(resolve); });

  function finish() {
    whenEnded.forEach(function (resolve) { resolve(report.status); });
  }

  function say(text) {
    message.hidden = false;
    message.textContent += (message.textContent ? '\n' : '') + text;
  }

  // A failure before or instead of play: the screen shows why, never a blank box.
  function fail(text) {
    if (report.failure !== null) return;
    report.failure = text;
    console.error('korvel: ' + text);
    loading.hidden = false;
    loadingText.textContent = text;
    document.getElementById('bar').hidden = true;
    say(text);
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
  }

  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  // ---- Window keys: F11 and Alt+Enter switch full screen, F12 saves the screen.

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen();
  }
  document.getElementById('fullscreen').addEventListener('click', function (event) {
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

  // The canvas holds the screen as last presented, also during a fixed pause.
  function saveShot() {
    var name = shotName(new Date());
    canvas.toBlob(function (png) {
      if (!png) {
        tell('korvel: ' + name + ': cannot save the shot: the screen could not be read');
        return;
      }
      var link = document.createElement('a');
      link.href = URL.createObjectURL(png);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
      tell('korvel: shot saved as ' + name);
    }, 'image/png');
  }

  var enterTaken = false;   // Alt+Enter went to full screen; so does its release
  function enterKey(event) {
    return event.code === 'Enter' || event.code === 'NumpadEnter';
  }

  // Seen before the program's own listeners, which never see these keys.
  window.addEventListener('keydown', function (event) {
    var action = null;
    if (enterKey(event) && event.altKey) {
      enterTaken = true;
      action = toggleFullscreen;
    } else if (event.code === 'F11') {
      action = toggleFullscreen;
    } else if (event.code === 'F12') {
      action = saveShot;
    }
    if (!action) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (!event.repeat) action();
  }, true);
  window.addEventListener('keyup', function (event) {
    var taken = event.code === 'F11' || event.code === 'F12' || (enterKey(event) && enterTaken);
    if (enterKey(event)) enterTaken = false;
    if (!taken) return;
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);

  // ---- Touch pad and gamepads, both as the keys the desktop maps to the pad.

  var KEYS = {
    ArrowUp: { key: 'ArrowUp', keyCode: 38 }, ArrowLeft: { key: 'ArrowLeft', keyCode: 37 },
    ArrowDown: { key: 'ArrowDown', keyCode: 40 }, ArrowRight: { key: 'ArrowRight', keyCode: 39 },
    Enter: { key: 'Enter', keyCode: 13 }, KeyX: { key: 'x', keyCode: 88 },
  };

  function sendKey(code, down) {
    var event = new KeyboardEvent(down ? 'keydown' : 'keyup',
      { key: KEYS[code].key, code: code, bubbles: true, cancelable: true });
    // Set only through the legacy fields, which a made-up event lacks.
    Object.defineProperty(event, 'keyCode', { get: function () { return KEYS[code].keyCode; } });
    Object.defineProperty(event, 'which', { get: function () { return KEYS[code].keyCode; } });
    window.dispatchEvent(event);
  }

  // A key stays down while any of its sources holds it, as one pad button does.
  var holders = {};
  function hold(code, source, down) {
    var set = holders[code] || (holders[code] = {});
    var before = Object.keys(set).length > 0;
    if (down) set[source] = true;
    else delete set[source];
    var after = Object.keys(set).length > 0;
    if (before !== after) sendKey(code, after);
  }

  function showTouchPad() {
    if (touchPad()) return;
    pads.forEach(function (pad) { pad.hidden = false; });
    layout();
  }
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) showTouchPad();
  window.addEventListener('touchstart', showTouchPad, { passive: true });

  pads.forEach(function (pad) {
    Array.prototype.forEach.call(pad.querySelectorAll('button'), function (button) {
      var code = button.dataset.key;
      var source = 'touch-' + code;
      function press(event) {
        event.preventDefault();
        if (event.pointerId !== undefined) button.setPointerCapture(event.pointerId);
        button.classList.add('held');
        hold(code, source, true);
      }
      function release(event) {
        event.preventDefault();
        button.classList.remove('held');
        hold(code, source, false);
      }
      button.addEventListener('pointerdown', press);
      button.addEventListener('pointerup', release);
      button.addEventListener('pointercancel', release);
      button.addEventListener('lostpointercapture', release);
    });
  });

  // The desktop's controller mapping on the standard layout: the D-pad and the
  // left stick move, the south and east buttons are B, Start is Start. A stick
  // direction presses past half its travel and lets go under a quarter.
  var PRESS = 0.5, RELEASE = 0.25;
  var BUTTONS = [[12, 'ArrowUp'], [14, 'ArrowLeft'], [13, 'ArrowDown'], [15, 'ArrowRight'],
    [0, 'KeyX'], [1, 'KeyX'], [9, 'Enter']];
  var STICK = [[1, -1, 'ArrowUp'], [0, -1, 'ArrowLeft'], [1, 1, 'ArrowDown'], [0, 1, 'ArrowRight']];
  var stickHeld = {};

  // A browser shows a pad to the page only once a button is pressed on it,
  // mostly after start-up, when SDL 1.2 has long listed its joysticks; so the
  // page reads the pads itself, and the program is shown none, lest a pad
  // seen at start-up play twice.
  var gamepads = navigator.getGamepads ? navigator.getGamepads.bind(navigator) : function () { return []; };
  navigator.getGamepads = function () { return []; };

  function readGamepads() {
    var list = gamepads();
    for (var i = 0; i < list.length; i++) {
      var pad = list[i];
      if (!pad || pad.mapping !== 'standard') continue;
      BUTTONS.forEach(function (entry) {
        var button = pad.buttons[entry[0]];
        hold(entry[1], 'pad' + pad.index + '-' + entry[0], !!(button && button.pressed));
      });
      STICK.forEach(function (entry) {
        var name = 'stick' + pad.index + '-' + entry[0] + entry[1];
        var travel = (pad.axes[entry[0]] || 0) * entry[1];
        var held = stickHeld[name] ? travel >= RELEASE : travel > PRESS;
        stickHeld[name] = held;
        hold(entry[2], name, held);
      });
    }
    requestAnimationFrame(readGamepads);
  }
  window.addEventListener('gamepaddisconnected', function (event) {
    Object.keys(holders).forEach(function (code) {
      Object.keys(holders[code]).forEach(function (source) {
        if (source.indexOf('pad' + event.gamepad.index + '-') === 0 ||
            source.indexOf('stick' + event.gamepad.index + '-') === 0) hold(code, source, false);
      });
    });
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
  var stderr = new Stream(console.warn.bind(console), report.stderr, function () { return true; });

  // A line of the page's own on standard error, as the desktop tells its shots.
  function tell(text) {
    new TextEncoder().encode(text + '\n').forEach(stderr.put);
  }

  // ---- A run's settings (tools/web-run): only files of this page's own origin.

  // A plain relative name inside this page's folder, or null.
  function ownFile(name) {
    if (!/^[A-Za-z0-9._-]+(\/[A-Za-z0-9._-]+)*$/.test(name)) return null;
    if (name.split('/').some(function (part) { return part === '.' || part === '..'; })) return null;
    var url = new URL(name, window.location.href);
    return url.origin === window.location.origin ? url.href : null;
  }

  function fetchOwn(name, kind) {
    var url = ownFile(name);
    if (!url) return Promise.reject(new Error(name + ': not a file of this page'));
    return fetch(url, { credentials: 'same-origin', redirect: 'error' }).then(function (response) {
      if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
      return kind === 'json' ? response.json() : response.arrayBuffer();
    });
  }

  function readRun() {
    var name = new URLSearchParams(window.location.search).get('run');
    if (name === null) return Promise.resolve(null);
    return fetchOwn(name, 'json').then(function (run) {
      var files = Object.keys(run.files || {});
      return Promise.all(files.map(function (path) {
        return fetchOwn(run.files[path], 'bytes');
      })).then(function (contents) {
        run.contents = {};
        files.forEach(function (path, i) { run.contents[path] = new Uint8Array(contents[i]); });
        return run;
      });
    });
  }

  // ---- Loading.

  function progress(done, total) {
    barFill.style.width = (total > 0 ? Math.round(100 * done / total) : 0) + '%';
  }

  function load(src) {
    return new Promise(function (resolve, reject) {
      var script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = function () { reject(new Error(src + ' could not be loaded')); };
      document.body.appendChild(script);
    });
  }

  window.addEventListener('error', function (event) {
    fail('korvel could not start: ' + (event.error ? event.error.message : event.message));
  });
  window.addEventListener('unhandledrejection', function (event) {
    fail('korvel could not start: ' + (event.reason && event.reason.message || event.reason));
  });

  function start(run) {
    window.Module = {
      canvas: canvas,
      korvelRun: run,
      stdout: stdout.put,
      stderr: stderr.put,
      setStatus: function (text) {
        var counts = /\((\d+)\/(\d+)\)/.exec(text);
        if (counts) progress(+counts[1], +counts[2]);
      },
      monitorRunDependencies: function () {},
      onAbort: function (what) { fail('korvel stopped: ' + what); },
      postRun: [function () {
        // The intro picture is on the screen once the program first yields.
        report.shown = performance.now();
        loading.hidden = true;
      }],
      korvelEnded: function (status, files) {
        report.status = status;
        report.files = files;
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

  layout();
  report.started = performance.now();
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run WebAssembly, which korvel needs. A current browser plays it.');
    return;
  }
  requestAnimationFrame(readGamepads);
  readRun().then(start).catch(function (error) {
    fail('korvel could not start: ' + error.message);
  });
})();
