// The boards' web page: starts the LCD and the LED board in the WebAssembly core as a host
// does (init, start), plays the script box into the chosen board as vantrel-send plays a
// script (whole, or a line at a time), shows each line's answer and the boards on their
// canvases. A recording (VANTREL_RECORD) plays each of its lines into the board it was made
// for, with its pauses unless asked not to. The script, the board and the options are kept in
// the page's address, so a link opens the same boards. German or English after the browser.
"use strict";

// How each export takes its arguments from a "!name" line (vantrel_module.h): none, one
// number, two numbers, or the rest of the line as text.
const exportArguments = {
  init: "none", info: "none", start: "pair", stop: "none", status: "none", pause: "none",
  resume: "none", ready: "none", progress: "none", priority: "number", thread: "none",
  window: "none", move: "none", size: "none", remove: "pair", resize: "pair",
  getmessage: "none", readmemory: "none", readregister: "none", writememory: "number",
  writeregister: "number", setcommand: "text",
};

const boardNames = ["lcd", "led"];
const page = {
  state: document.getElementById("core-state"),
  form: document.getElementById("script-form"),
  board: document.getElementById("script-board"),
  text: document.getElementById("script-text"),
  escapes: document.getElementById("script-escapes"),
  fast: document.getElementById("script-fast"),
  file: document.getElementById("script-file"),
  run: document.getElementById("script-run"),
  step: document.getElementById("script-step"),
  download: document.getElementById("board-download"),
  answers: document.getElementById("answers"),
  summary: document.getElementById("run-summary"),
  canvas: { lcd: document.getElementById("board-lcd"), led: document.getElementById("board-led") },
};

let core = null;
const cards = {};  // card identifier (field 7 of the info line) -> board
const windowBoard = new Map();  // a display window's id -> the board it shows

// Text in and out of the core: the page's text is the boards' Windows-1252 there.
function withBoardText(text, use) {
  const size = core.lengthBytesUTF8(text) + 1;
  const utf8 = core._malloc(size);
  try {
    core.stringToUTF8(text, utf8, size);
    return use(core._board_page_to_board_text(utf8));
  } finally {
    core._free(utf8);
  }
}
function pageText(boardText) {
  return core.UTF8ToString(core._board_page_from_board_text(boardText));
}
function number(word) {
  return word === undefined ? 0 : withBoardText(word, (text) => core._board_page_number(text));
}

function callExport(board, name, rest) {
  const fn = core["_" + board + "_" + name];
  const kind = exportArguments[name];
  if (!fn || !kind) throw new Error(`no export named "${name}"`);
  const words = rest.split(" ").filter((w) => w !== "");
  let answer;
  if (kind === "none") answer = fn();
  else if (kind === "number") answer = fn(number(words[0]));
  else if (kind === "pair") answer = fn(number(words[0]), number(words[1]));
  else answer = withBoardText(rest, (text) => fn(text));
  return pageText(answer);
}

// The windows' ids change with every start: they are looked up again for an unknown one. A
// display's first picture comes while its start is under way, before its id can be asked: it
// waits here until the id is known.
const waitingPictures = new Map();  // window id -> ImageData
function learnWindows() {
  windowBoard.clear();
  for (const board of boardNames) {
    const id = pageText(core["_" + board + "_window"]());
    // A stopped board has no window: its last picture stays, faded.
    page.canvas[board].classList.toggle("stopped", id === "error");
    if (id === "error") continue;
    windowBoard.set(id, board);
    if (waitingPictures.has(id)) paint(board, waitingPictures.get(id));
  }
  waitingPictures.clear();
}

// Dots stay sharp squares where the board is shown larger than its picture; smaller, they are
// blended, so that no dot row simply disappears.
function fitScaling(canvas) {
  canvas.style.imageRendering = canvas.clientWidth >= canvas.width ? "pixelated" : "auto";
}

function paint(board, image) {
  const canvas = page.canvas[board];
  if (canvas.width !== image.width || canvas.height !== image.height) {
    canvas.width = image.width;
    canvas.height = image.height;
  }
  canvas.getContext("2d").putImageData(image, 0, 0);
  fitScaling(canvas);
}

// Called by the core's display with a picture of 0x00RRGGBB pixels.
function showBoard(id, pixels, width, height) {
  const source = new Uint32Array(core.HEAPU32.buffer, pixels, width * height);
  const image = new ImageData(width, height);
  const rgba = image.data;
  for (let i = 0; i < source.length; ++i) {
    const p = source[i];
    rgba[4 * i] = (p >>> 16) & 0xff;
    rgba[4 * i + 1] = (p >>> 8) & 0xff;
    rgba[4 * i + 2] = p & 0xff;
    rgba[4 * i + 3] = 0xff;
  }
  const key = String(id);
  if (!windowBoard.has(key)) learnWindows();
  const board = windowBoard.get(key);
  if (board) paint(board, image);
  else waitingPictures.set(key, image);
}

// vantrel-send -e: \t \r \n and \\ in a line.
function unescapeLine(line) {
  return line.replace(/\\([trn\\])/g, (_, c) => ({ t: "\t", r: "\r", n: "\n", "\\": "\\" })[c]);
}

function addAnswer(number, line, answer, failed) {
  const item = document.createElement("li");
  item.value = number;
  const said = document.createElement("span");
  said.className = "line";
  said.textContent = line;
  item.append(said);
  if (answer !== null) {
    const reply = document.createElement("span");
    reply.className = failed ? "answer failed" : "answer";
    reply.textContent = "\n" + answer;
    item.append(reply);
  }
  page.answers.append(item);
}

// The display shows pictures from the page's event loop: they are all out once it has run.
function picturesShown() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
function later(milliseconds) {
  return new Promise((resolve) => setTimeout(resolve, milliseconds));
}

async function downloadPicture(board) {
  await picturesShown();
  const link = document.createElement("a");
  link.href = page.canvas[board].toDataURL("image/png");
  link.download = board + "-board.png";
  link.click();
}

// A recorded line: its board, its time and the line; null for a line that is none.
function recordedLine(line) {
  if (!line.startsWith("@")) return null;
  const parts = withBoardText(line, (text) => pageText(core._board_page_recorded_line(text)));
  if (parts === "") return null;
  const first = parts.indexOf("\t"), second = parts.indexOf("\t", first + 1);
  return {
    board: cards[parts.slice(0, first)],
    microseconds: Number(parts.slice(first + 1, second)),
    line: parts.slice(second + 1),
  };
}

// One run of a script through its lines, as vantrel-send plays them: a command line goes to
// setcommand, "!name args" calls the export and answers, "!png" saves (here: downloads) the
// board's picture; a recorded line goes to its own board at its own time and answers nothing.
class Playback {
  constructor(board, script) {
    this.board = board;
    this.script = script;
    this.lines = script.split("\n");
    if (this.lines.length && this.lines[this.lines.length - 1] === "") this.lines.pop();
    this.next = 0;
    this.recordingStart = null;  // [recorded microseconds, page milliseconds] of the first
  }
  get done() {
    return this.next >= this.lines.length;
  }

  async playNext() {
    const number = this.next + 1;
    let line = this.lines[this.next++];
    if (line.endsWith("\r")) line = line.slice(0, -1);
    let board = this.board;
    let answers = true;
    const recorded = recordedLine(line);
    if (recorded) {
      // The other board of the recorded host shares the file; a card of neither plays nowhere.
      if (!recorded.board) return;
      await this.keepPause(recorded.microseconds);
      board = recorded.board;
      line = recorded.line;
      answers = false;
    } else if (page.escapes.checked) {
      line = unescapeLine(line);
    }
    if (!line.startsWith("!")) {
      withBoardText(line, (text) => core["_" + board + "_setcommand"](text));
      addAnswer(number, line, null, false);
      return;
    }
    const space = line.indexOf(" ");
    const name = line.slice(1, space < 0 ? undefined : space);
    const rest = space < 0 ? "" : line.slice(space + 1);
    if (name === "png") {
      await downloadPicture(board);
      addAnswer(number, line, null, false);
      return;
    }
    try {
      const answer = callExport(board, name, rest);
      addAnswer(number, line, answers ? answer : null, false);
    } catch (error) {
      addAnswer(number, line, error.message, true);
    }
    // A start or a stop changes the board's window.
    learnWindows();
  }

  // Each recorded line waits for the playback's start plus its own time since the first.
  async keepPause(microseconds) {
    if (page.fast.checked) return;
    if (!this.recordingStart) {
      this.recordingStart = [microseconds, performance.now()];
      return;
    }
    const due = this.recordingStart[1] + (microseconds - this.recordingStart[0]) / 1000;
    const wait = due - performance.now();
    if (wait > 0) {
      await picturesShown();
      await later(wait);
    }
  }
}

let playback = null;  // the run under way or being stepped through
let busy = false;

async function finishLine() {
  await picturesShown();
  const board = playback.board;
  page.download.href = page.canvas[board].toDataURL("image/png");
  page.download.download = board + "-board.png";
  // Where the next step starts, marked in the script box.
  const offsets = playback.lines.slice(0, playback.next).reduce((n, l) => n + l.length + 1, 0);
  if (!playback.done) {
    const length = playback.lines[playback.next].length;
    page.text.setSelectionRange(offsets, offsets + length);
  }
}

function newPlayback() {
  keepInAddress(page.board.value, page.text.value);
  page.answers.replaceChildren();
  playback = new Playback(page.board.value, page.text.value);
}

async function whileBusy(work) {
  if (busy) return;
  busy = true;
  page.run.disabled = page.step.disabled = true;
  document.body.dataset.run = "running";
  try {
    await work();
  } finally {
    busy = false;
    page.run.disabled = page.step.disabled = false;
    document.body.dataset.run = !playback || playback.done ? "done" : "stepping";
  }
}

// Run: the whole script from its first line, or the rest of one being stepped through.
function runScript() {
  return whileBusy(async () => {
    if (!playback || playback.done || playback.script !== page.text.value ||
        playback.board !== page.board.value)
      newPlayback();
    const begin = performance.now(), first = playback.next;
    while (!playback.done) await playback.playNext();
    await finishLine();
    const lines = playback.next - first;
    page.summary.textContent = (german ? germanTexts.played : "{lines} lines played in {ms} ms")
      .replace("{lines}", lines).replace("{ms}", (performance.now() - begin).toFixed(1));
  });
}

// Step: the next line; a changed script, or one played to its end, starts again.
function stepScript() {
  return whileBusy(async () => {
    if (!playback || playback.done || playback.script !== page.text.value ||
        playback.board !== page.board.value)
      newPlayback();
    if (!playback.done) await playback.playNext();
    await finishLine();
  });
}

// The address keeps the board, the script and the options: #board=lcd&script=... A link may
// also carry an SWR picture (its bytes in base64, "picture="), which is drawn instead.
function keepInAddress(board, script) {
  const fragment = new URLSearchParams({ board, script });
  if (page.escapes.checked) fragment.set("escapes", "1");
  if (page.fast.checked) fragment.set("fast", "1");
  history.replaceState(null, "", "#" + fragment.toString());
}
function fromAddress() {
  const fragment = new URLSearchParams(location.hash.slice(1));
  if (boardNames.includes(fragment.get("board"))) page.board.value = fragment.get("board");
  page.escapes.checked = fragment.get("escapes") === "1";
  page.fast.checked = fragment.get("fast") === "1";
  const script = fragment.get("script");
  if (script !== null) page.text.value = script;
  const picture = fragment.get("picture");
  if (picture !== null) {
    try {
      return { picture: Uint8Array.from(atob(picture), (c) => c.charCodeAt(0)) };
    } catch {
      page.state.textContent = "The picture in the address is not base64.";
    }
  }
  return script !== null ? { script } : null;
}

// A file dropped on the page or chosen: an SWR picture (.swr) is drawn on the LCD board as
// the board console's "draw" draws it; a script or a recording, in Windows-1252 as the family
// writes them, goes into the script box and is run at once.
async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (!file.name.toLowerCase().endsWith(".swr")) {
    page.text.value = new TextDecoder("windows-1252").decode(bytes);
    await runScript();
    return;
  }
  await drawPicture(bytes, file.name);
}

// An SWR picture's bytes drawn on the LCD board, as the board console's "draw" draws it.
async function drawPicture(bytes, name) {
  await whileBusy(async () => {
    const copy = core._malloc(Math.max(bytes.length, 1));
    try {
      core.HEAPU8.set(bytes, copy);
      core._board_page_draw_swr(copy, bytes.length);
    } finally {
      core._free(copy);
    }
    page.answers.replaceChildren();
    addAnswer(1, "draw " + name, null, false);
    playback = null;
    await picturesShown();
    page.download.href = page.canvas.lcd.toDataURL("image/png");
    page.download.download = "lcd-board.png";
  });
}

// The labels in the browser's language where the page has it (German), else English.
const germanTexts = {
  "core-loading": "Der Platinenkern wird geladen …",
  "lcd-caption": "LCD-Matrix-Platine",
  "led-caption": "LED-Platine",
  "board-label": "Platine",
  "lcd-option": "LCD-Matrix-Platine",
  "led-option": "LED-Platine",
  "script-label": "Skript: eine Befehlszeile je Zeile (Felder durch TAB getrennt), " +
    "!name ruft eine Funktion der Platine auf, !png lädt das Bild der Platine herunter",
  "escapes-label": "\\t \\r \\n \\\\ als TAB, CR, LF und Backslash lesen (wie vantrel-send -e)",
  "fast-label": "Aufnahmen ohne ihre Pausen abspielen (wie vantrel-send --fast)",
  "file-label": "Skript, Aufnahme oder SWR-Bild öffnen (oder auf die Seite ziehen)",
  "run": "Ausführen",
  "step": "Schritt",
  "download": "Bild der Platine (PNG)",
  "answers": "Antworten",
  "played": "{lines} Zeilen in {ms} ms abgespielt",
};
const german = (navigator.language || "").toLowerCase().startsWith("de");
function useLanguage() {
  if (!german) return;
  document.documentElement.lang = "de";
  for (const element of document.querySelectorAll("[data-text]")) {
    const text = germanTexts[element.dataset.text];
    if (text) element.textContent = text;
  }
}

async function startBoards() {
  core = await createBoardCore({ showBoard });
  const said = [];
  for (const board of boardNames) {
    const info = pageText(core["_" + board + "_init"]());
    const fields = info.split("\t");
    cards[fields[6]] = board;
    const started = pageText(core["_" + board + "_start"](0, 0));
    said.push(fields[1] + ": " + started);
  }
  learnWindows();
  const resized = new ResizeObserver((entries) => entries.forEach((e) => fitScaling(e.target)));
  for (const board of boardNames) resized.observe(page.canvas[board]);
  page.state.textContent = said.join(", ");
  page.run.disabled = page.step.disabled = false;
  page.form.addEventListener("submit", (event) => {
    event.preventDefault();
    runScript();
  });
  page.step.addEventListener("click", stepScript);
  // Ctrl+Enter in the script box runs it; Enter alone makes a new line there.
  page.text.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      runScript();
    }
  });
  page.file.addEventListener("change", () => {
    if (page.file.files.length) openFile(page.file.files[0]);
  });
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    if (event.dataTransfer.files.length) openFile(event.dataTransfer.files[0]);
  });
  const linked = fromAddress();
  if (linked && linked.picture) await drawPicture(linked.picture, "picture");
  else if (linked) await runScript();
  else document.body.dataset.run = "ready";
}

useLanguage();
startBoards().catch((error) => {
  page.state.textContent = "The board core did not start: " + error.message;
  document.body.dataset.run = "failed";
});
