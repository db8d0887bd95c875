// The boards' web page: starts the LCD and the LED board in the WebAssembly core as a host
// does (init, start), plays the script box into the chosen board as vantrel-send plays a
// script, shows each line's answer and the boards on their canvases. The script and the board
// are kept in the page's address, so a link opens the same boards.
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
  run: document.getElementById("script-run"),
  download: document.getElementById("board-download"),
  answers: document.getElementById("answers"),
  canvas: { lcd: document.getElementById("board-lcd"), led: document.getElementById("board-led") },
};

let core = null;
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
    if (id === "error") continue;
    windowBoard.set(id, board);
    if (waitingPictures.has(id)) paint(board, waitingPictures.get(id));
  }
  waitingPictures.clear();
}

function paint(board, image) {
  const canvas = page.canvas[board];
  if (canvas.width !== image.width || canvas.height !== image.height) {
    canvas.width = image.width;
    canvas.height = image.height;
  }
  canvas.getContext("2d").putImageData(image, 0, 0);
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

function addAnswer(line, answer, failed) {
  const item = document.createElement("li");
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

async function downloadPicture(board) {
  await picturesShown();
  const link = document.createElement("a");
  link.href = page.canvas[board].toDataURL("image/png");
  link.download = board + "-board.png";
  link.click();
}

// Plays one line as vantrel-send does: a command line goes to setcommand, "!name args" calls
// the export and answers, "!png" saves (here: downloads) the board's picture.
async function playLine(board, line) {
  if (line.endsWith("\r")) line = line.slice(0, -1);
  if (page.escapes.checked) line = unescapeLine(line);
  if (!line.startsWith("!")) {
    withBoardText(line, (text) => core["_" + board + "_setcommand"](text));
    addAnswer(line, null, false);
    return;
  }
  const space = line.indexOf(" ");
  const name = line.slice(1, space < 0 ? undefined : space);
  const rest = space < 0 ? "" : line.slice(space + 1);
  if (name === "png") {
    await downloadPicture(board);
    addAnswer(line, null, false);
    return;
  }
  try {
    addAnswer(line, callExport(board, name, rest), false);
  } catch (error) {
    addAnswer(line, error.message, true);
  }
  // A start or a stop changes the board's window.
  learnWindows();
}

async function runScript() {
  const board = page.board.value;
  const script = page.text.value;
  keepInAddress(board, script);
  page.run.disabled = true;
  page.answers.replaceChildren();
  document.body.dataset.run = "running";
  const lines = script.split("\n");
  if (lines.length && lines[lines.length - 1] === "") lines.pop();
  for (const line of lines) await playLine(board, line);
  await picturesShown();
  page.download.href = page.canvas[board].toDataURL("image/png");
  page.download.download = board + "-board.png";
  page.run.disabled = false;
  document.body.dataset.run = "done";
}

// The address keeps the board and the script: #board=lcd&script=...
function keepInAddress(board, script) {
  const fragment = new URLSearchParams({ board, script });
  if (page.escapes.checked) fragment.set("escapes", "1");
  history.replaceState(null, "", "#" + fragment.toString());
}
function fromAddress() {
  const fragment = new URLSearchParams(location.hash.slice(1));
  if (boardNames.includes(fragment.get("board"))) page.board.value = fragment.get("board");
  page.escapes.checked = fragment.get("escapes") === "1";
  const script = fragment.get("script");
  if (script !== null) page.text.value = script;
  return script !== null;
}

async function startBoards() {
  core = await createBoardCore({ showBoard });
  const said = [];
  for (const board of boardNames) {
    const info = pageText(core["_" + board + "_init"]());
    const started = pageText(core["_" + board + "_start"](0, 0));
    said.push(info.split("\t")[1] + ": " + started);
  }
  learnWindows();
  page.state.textContent = said.join(", ");
  page.run.disabled = false;
  page.form.addEventListener("submit", (event) => {
    event.preventDefault();
    runScript();
  });
  if (fromAddress()) await runScript();
  else document.body.dataset.run = "ready";
}

startBoards().catch((error) => {
  page.state.textContent = "The board core did not start: " + error.message;
  document.body.dataset.run = "failed";
});
