// A browser's JSON protocol over a WebSocket (Chromium's DevTools protocol,
// WebDriver BiDi): calls answered by their id, each within 60 s, and events
// handed to the listeners.
"use strict";
const WebSocket = require("ws");

// errorOf(message): the error an answer carries, as text, or null;
// between(text): the error came while the page was between two documents.
async function socketOpen(address, { errorOf, between }) {
  const socket = new WebSocket(address, { perMessageDeflate: false, maxPayload: 1 << 28 });
  await new Promise((resolve, reject) => { socket.on("open", resolve); socket.on("error", reject); });
  let next = 1;
  const waiting = new Map(), listeners = new Set();
  socket.on("message", (text) => {
    const message = JSON.parse(text);
    if (message.id && waiting.has(message.id)) {
      const answer = waiting.get(message.id);
      waiting.delete(message.id);
      answer(message);
    } else if (message.method) {
      for (const listener of listeners) listener(message);
    }
  });
  // An error names the call it answers. more: the protocol's own fields.
  const send = (method, params = {}, more = {}) => new Promise((resolve, reject) => {
    const id = next++;
    const timer = setTimeout(() => { waiting.delete(id); reject(new Error(method + ": no answer within 60 s")); }, 60000);
    waiting.set(id, (message) => {
      clearTimeout(timer);
      const error = errorOf(message);
      if (error === null) { resolve(message.result); return; }
      const e = new Error(method + ": " + error);
      e.between = between(error);
      reject(e);
    });
    socket.send(JSON.stringify({ id, method, params, ...more }));
  });
  return { send, listeners, close: () => socket.close() };
}

module.exports = { socketOpen };
