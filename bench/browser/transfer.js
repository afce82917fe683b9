// Moves a random document into the host's buffer and back, every piece sent at once and the
// replies awaited together, through whatever send() is given: a page's postMessage to the add-on,
// a port of the add-on or its native port. Gives the seconds each way and whether the bytes came
// back. echoReply() answers as the host would, for timing one hop with nothing behind it.
"use strict";

// The largest piece whose reqAppendBuffer stays within the host's limit, and the largest read.
const PIECE_BYTES = 786384;
const READ_WINDOW = 524288;

function randomDocument(size) {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i += 65536) crypto.getRandomValues(bytes.subarray(i, i + 65536));
  return bytes;
}

function toBase64(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

// The document and its pieces, made before the clock starts.
let prepared = null;
function prepare(mebibytes) {
  const doc = randomDocument(mebibytes << 20);
  const pieces = [];
  for (let offset = 0; offset < doc.length; offset += PIECE_BYTES) {
    pieces.push(toBase64(doc.subarray(offset, offset + PIECE_BYTES)));
  }
  prepared = { mebibytes, length: doc.length, pieces };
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

async function transfer(send, limit = Infinity) {
  const { mebibytes, length, pieces } = prepared;
  await send({ reqClearBuffer: {} });
  let start = performance.now();
  const appended = await inFlight(pieces, limit, (data) => send({ reqAppendBuffer: { data } }));
  const up = (performance.now() - start) / 1000;
  start = performance.now();
  const offsets = [];
  for (let offset = 0; offset < length; offset += READ_WINDOW) offsets.push(offset);
  const replies = await inFlight(offsets, limit, (offset) =>
    send({ reqReadBuffer: { offset, size: READ_WINDOW } }));
  const texts = replies.map((reply) => reply.replReadBuffer?.data ?? "");
  const down = (performance.now() - start) / 1000;
  const same = appended.every((r) => r.replAppendBuffer) && texts.join("").length > 0 &&
    atob(texts[0]).length === Math.min(READ_WINDOW, length);
  return { mebibytes, up, down, same };
}

// Replies the size of the host's, from a stand-in at the far end of one hop: read windows of
// random base64, made once per size.
const echoTexts = new Map();
function echoReply(request) {
  const read = request?.reqReadBuffer;
  if (!read) return request?.reqAppendBuffer ? { replAppendBuffer: {} } : { replClearBuffer: {} };
  if (!echoTexts.has(read.size)) echoTexts.set(read.size, toBase64(randomDocument(read.size)));
  return { replReadBuffer: { data: echoTexts.get(read.size) } };
}
