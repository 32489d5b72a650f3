// What the canvas shows, read against the game's own bitmaps: the title,
// the board's cells, the queue and the cursor.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

function bmpRead(file) {
  const b = fs.readFileSync(file);
  const offset = b.readUInt32LE(10), width = b.readInt32LE(18), height = b.readInt32LE(22), bpp = b.readUInt16LE(28);
  if (bpp !== 24) throw new Error(file + ": not a 24-bit BMP");
  const row = Math.floor((width * 3 + 3) / 4) * 4;
  return {
    width, height,
    at(x, y) {
      const p = offset + (height > 0 ? height - 1 - y : y) * row + x * 3;
      return [b[p + 2], b[p + 1], b[p]];
    },
  };
}

// The bitmaps the page was built with, read once by artLoad(ART_DIR).
const art = {};
function artLoad(dir) {
  art.title = bmpRead(path.join(dir, "title.bmp"));
  art.sprites = bmpRead(path.join(dir, "sprites.bmp"));
}

// The canvas's 480x272 pixels, RGBA, gzipped in the page and said in
// base64: the game's flat colours make a twentieth of the bytes, and a
// look at the page costs its browser a half to a third of the time, which
// tells on a loaded machine.
function shotRead(data) {
  const bytes = zlib.gunzipSync(Buffer.from(data, "base64"));
  return { at: (x, y) => [bytes[(y * 480 + x) * 4], bytes[(y * 480 + x) * 4 + 1], bytes[(y * 480 + x) * 4 + 2]] };
}
const SHOT_SOURCE = `(async () => { const c = document.getElementById("canvas");
  if (!c) return null;
  const d = c.getContext("2d").getImageData(0, 0, 480, 272).data;
  const z = new Uint8Array(await new Response(new Blob([d]).stream().pipeThrough(new CompressionStream("gzip"))).arrayBuffer());
  let s = "";
  for (let i = 0; i < z.length; i += 8192) s += String.fromCharCode.apply(null, z.subarray(i, i + 8192));
  return btoa(s); })()`;

const near = (a, b) => Math.abs(a[0] - b[0]) <= 12 && Math.abs(a[1] - b[1]) <= 12 && Math.abs(a[2] - b[2]) <= 12;

function mismatch(shot, x, y, bmp, bx, by, w, h) {
  let off = 0;
  for (let j = 0; j < h; j++) for (let i = 0; i < w; i++) off += !near(shot.at(x + i, y + j), bmp.at(bx + i, by + j));
  return off / (w * h);
}

const titleShown = (s) => mismatch(s, 0, 60, art.title, 0, 60, 480, 185) < 0.02;

// The board as nine rows of '.', '1' to '7', or '?'.
function boardRead(s) {
  let rows = "";
  for (let y = 0; y < 9; y++) {
    for (let x = 0; x < 9; x++) {
      let best = "?", bestMismatch = 0.15;
      for (let c = 0; c < 8; c++) {
        const m = mismatch(s, 132 + 24 * x + 2, 27 + 24 * y + 2, art.sprites, 1 + 25 * c + 2, 96 + 2, 20, 20);
        if (m < bestMismatch) { bestMismatch = m; best = c ? String(c) : "."; }
      }
      rows += best;
    }
    rows += "\n";
  }
  return rows;
}
const ballCount = (board) => (board.match(/[1-7]/g) || []).length;

function queueRead(s) {
  let queue = "";
  for (let i = 0; i < 3; i++) {
    let seen = "?";
    for (let c = 1; c <= 7; c++) if (mismatch(s, 240 + 16 * i, 4, art.sprites, 1 + 12 * c, 121, 11, 10) < 0.05) seen = String(c);
    queue += seen;
  }
  return queue;
}

// The cell whose frame's top and left lines are one grey: the cursor.
function cursorFind(s) {
  for (let cy = 0; cy < 9; cy++) {
    for (let cx = 0; cx < 9; cx++) {
      const px = 132 + 24 * cx, py = 27 + 24 * cy, first = s.at(px, py);
      let frame = first[0] === first[2] && Math.abs(first[0] - first[1]) <= 6;
      for (let i = 0; i < 24 && frame; i++) frame = near(s.at(px + i, py), first) && near(s.at(px, py + i), first);
      if (frame) return cx + "," + cy;
    }
  }
  return null;
}
const dealt = (s) => ballCount(boardRead(s)) === 3 && !boardRead(s).includes("?") && !queueRead(s).includes("?");
const cursorAt = (cell) => (s) => cursorFind(s) === cell;

// The farthest empty cell that the ball at (x, y) reaches through empty
// cells, by steps left, right, up or down.
function reachableFind(board, x, y) {
  const at = (cx, cy) => board[cy * 10 + cx];
  const seen = new Set([x + "," + y]), open = [[x, y]];
  let last = null;
  while (open.length) {
    const [cx, cy] = open.shift();
    for (const [nx, ny] of [[cx + 1, cy], [cx - 1, cy], [cx, cy + 1], [cx, cy - 1]]) {
      if (nx < 0 || nx > 8 || ny < 0 || ny > 8 || seen.has(nx + "," + ny) || at(nx, ny) !== ".") continue;
      seen.add(nx + "," + ny);
      open.push([nx, ny]);
      last = [nx, ny];
    }
  }
  return last;
}

// The keys that take the cursor from one cell to another.
function cursorKeys([fx, fy], [tx, ty]) {
  const keys = [];
  for (let x = fx; x !== tx; x += x < tx ? 1 : -1) keys.push(x < tx ? "Right" : "Left");
  for (let y = fy; y !== ty; y += y < ty ? 1 : -1) keys.push(y < ty ? "Down" : "Up");
  return keys;
}

module.exports = { artLoad, shotRead, SHOT_SOURCE, titleShown, boardRead, ballCount, queueRead, cursorFind,
                   cursorAt, dealt, reachableFind, cursorKeys };
