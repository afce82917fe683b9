// Moves a document into the host's buffer and back, every piece sent at once and the replies
// awaited together, through whatever send() is given: a page's postMessage to the add-on, a port
// of the add-on or its native port. Gives the seconds each way and whether the bytes read back
// are the bytes sent (by SHA-256, taken after the clock stops). echoReply() answers as the host
// would, for timing one hop with nothing behind it: it checks every piece it is given against the
// document and reads the document back, so that a hop is checked like a whole path.
"use strict";

// The largest piece whose reqAppendBuffer stays within the host's limit, and the largest read.
const PIECE_BYTES = 786384;
const READ_WINDOW = 524288;

// The same pseudo-random bytes in every world the harness runs in (xorshift32 seeded by the size),
// so that a stand-in knows the document its sender sends without it crossing the hop.
function seededDocument(mebibytes) {
  const words = new Uint32Array((mebibytes << 20) / 4);
  let x = 2463534242 ^ mebibytes;
  for (let i = 0; i < words.length; i++) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    words[i] = x;
  }
  return new Uint8Array(words.buffer);
}

function toBase64(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

function fromBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

async function sha256Hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

function slices(doc, size) {
  const texts = [];
  for (let offset = 0; offset < doc.length; offset += size) {
    texts.push(toBase64(doc.subarray(offset, offset + size)));
  }
  return texts;
}

// The document and its pieces, made before the clock starts; one size at a time.
let prepared = null;
async function prepare(mebibytes) {
  if (prepared?.mebibytes === mebibytes) return;
  prepared = null;
  const doc = seededDocument(mebibytes);
  prepared = { mebibytes, length: doc.length, pieces: slices(doc, PIECE_BYTES), digest: await sha256Hex(doc) };
}

// Sends each item through run() with at most `limit` awaiting their replies at once.
async function inFlight(items, limit, run) {
  const replies = new Array(items.length);
  let next = 0;
  const lane = async () => {
    while (next < items.length) {
      const i = next++;
      replies[i] = await run(items[i]);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, lane));
  return replies;
}

// Each way on its own, so that the harness can count the CPU each takes; upload() leaves the
// document in the host's buffer for download().
async function upload(send, limit = Infinity) {
  const { mebibytes, pieces } = prepared;
  await send({ reqClearBuffer: {} });
  const start = performance.now();
  const appended = await inFlight(pieces, limit, (data) => send({ reqAppendBuffer: { data } }));
  const up = (performance.now() - start) / 1000;
  return { mebibytes, up, same: appended.every((r) => r.replAppendBuffer) };
}

async function download(send, limit = Infinity) {
  const { mebibytes, length, digest } = prepared;
  const start = performance.now();
  const offsets = [];
  for (let offset = 0; offset < length; offset += READ_WINDOW) offsets.push(offset);
  const replies = await inFlight(offsets, limit, (offset) =>
    send({ reqReadBuffer: { offset, size: READ_WINDOW } }));
  const down = (performance.now() - start) / 1000;
  const back = new Uint8Array(length);
  let read = 0;
  for (const reply of replies) {
    const bytes = fromBase64(reply.replReadBuffer?.data ?? "");
    if (read + bytes.length > length) break;
    back.set(bytes, read);
    read += bytes.length;
  }
  return { mebibytes, down, same: read === length && (await sha256Hex(back)) === digest };
}

async function transfer(send, limit = Infinity) {
  const up = await upload(send, limit);
  const down = await download(send, limit);
  return { ...up, ...down, same: up.same && down.same };
}

// The stand-in's copy of the document: the pieces it must be given and the windows it reads out.
let echo = null;
function echoPrepare(mebibytes) {
  if (echo?.mebibytes === mebibytes) return;
  echo = null;
  const doc = seededDocument(mebibytes);
  echo = { mebibytes, pieces: slices(doc, PIECE_BYTES), windows: slices(doc, READ_WINDOW), next: 0, wrong: 0 };
}

// Whether every piece since the last reqClearBuffer came in order and unchanged.
function echoReceivedAll() {
  return echo.next === echo.pieces.length && echo.wrong === 0;
}

function echoReply(request) {
  if (request?.reqClearBuffer) {
    echo.next = 0;
    echo.wrong = 0;
    return { replClearBuffer: {} };
  }
  if (request?.reqAppendBuffer) {
    if (request.reqAppendBuffer.data !== echo.pieces[echo.next++]) echo.wrong++;
    return { replAppendBuffer: {} };
  }
  const read = request?.reqReadBuffer;
  return { replReadBuffer: { data: echo.windows[read.offset / READ_WINDOW] ?? "" } };
}
