// Client of the agent control's web bridge: one ES module, no dependencies.
//
//   import { QuorvaneBridge } from "./quorvane-bridge.js";
//   const bridge = new QuorvaneBridge({ url: "ws://127.0.0.1:29187/" });
//   bridge.on("OnRX730_Ring", (args) => show(args.strANI));
//   bridge.connect();
//   const r = await bridge.call("Make_Call", { caller_id: "01012345678", dnis_id: "0212345678" });
//   // r.out.nResult
//
// The pairing token is made once per Origin and kept in this Origin's
// localStorage; the agent approves it in the program's window on first use.

const TOKEN_KEY = "quorvane-bridge-token";

function newToken() {
  const bytes = new Uint8Array(24);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

export class BridgeError extends Error {
  constructor(code, message) {
    super(message || code);
    this.code = code;
  }
}

export class QuorvaneBridge {
  // url: the bridge's WebSocket address. reconnect: first and longest delay
  // (ms) between attempts; the delay doubles after each failure.
  constructor({ url = "ws://127.0.0.1:29187/", reconnect = [500, 10000], storage } = {}) {
    this.url = url;
    this.reconnect = reconnect;
    this.storage = storage || globalThis.localStorage;
    this.state = "closed"; // closed | connecting | pairing | ready
    this._handlers = new Map();
    this._pending = new Map();
    this._nextId = 1;
    this._socket = null;
    this._delay = reconnect[0];
    this._timer = null;
    this._wanted = false;
  }

  // Events: each control event by name ("OnRX730_Ring", ...) with its
  // arguments object; "*" gets (name, args) of every event, before the
  // handlers of its name; "state" gets
  // the new state; "refused" gets a BridgeError when the bridge refuses
  // the page (the bridge is not retried then: the agent must pair again).
  on(name, handler) {
    if (!this._handlers.has(name)) this._handlers.set(name, new Set());
    this._handlers.get(name).add(handler);
    return () => this.off(name, handler);
  }
  off(name, handler) {
    const set = this._handlers.get(name);
    if (set) set.delete(handler);
  }

  connect() {
    this._wanted = true;
    this._open();
  }

  close() {
    this._wanted = false;
    clearTimeout(this._timer);
    if (this._socket) this._socket.close(1000);
    this._setState("closed");
  }

  // A method of the control; resolves with { ok, out } (or { ok: false, hr }
  // when the control's call failed), rejects with a BridgeError on bad input
  // or when the connection is not ready.
  call(method, args = {}) {
    return this._request({ type: "call", method, args });
  }
  get(name) {
    return this._request({ type: "get", name });
  }
  put(name, value) {
    return this._request({ type: "put", name, value });
  }

  token() {
    let t = this.storage.getItem(TOKEN_KEY);
    if (!t) {
      t = newToken();
      this.storage.setItem(TOKEN_KEY, t);
    }
    return t;
  }
  // Forgets this Origin's token: the next connection asks the agent again
  // (after the agent has revoked the old pairing in the program).
  forgetToken() {
    this.storage.removeItem(TOKEN_KEY);
  }

  _request(message) {
    if (this.state !== "ready") return Promise.reject(new BridgeError("not-ready", "not connected"));
    const id = this._nextId++;
    return new Promise((resolve, reject) => {
      this._pending.set(id, { resolve, reject });
      this._socket.send(JSON.stringify({ ...message, id }));
    });
  }

  _emit(name, ...args) {
    for (const h of this._handlers.get(name) || []) {
      try {
        h(...args);
      } catch (e) {
        console.error(e);
      }
    }
  }

  _setState(state) {
    if (this.state === state) return;
    this.state = state;
    this._emit("state", state);
  }

  _open() {
    if (!this._wanted || this._socket) return;
    this._setState("connecting");
    let socket;
    try {
      socket = new WebSocket(this.url);
    } catch (e) {
      this._retry();
      return;
    }
    this._socket = socket;
    let refused = null;
    socket.onopen = () => {
      this._setState("pairing");
      socket.send(JSON.stringify({ type: "hello", token: this.token() }));
    };
    socket.onmessage = (e) => {
      let m;
      try {
        m = JSON.parse(e.data);
      } catch {
        return;
      }
      if (m.type === "ready") {
        this._delay = this.reconnect[0];
        this._setState("ready");
      } else if (m.type === "event") {
        this._emit("*", m.name, m.args);
        this._emit(m.name, m.args);
      } else if (m.type === "result" || m.type === "error") {
        const p = this._pending.get(m.id);
        if (p) {
          this._pending.delete(m.id);
          if (m.type === "result") p.resolve(m);
          else p.reject(new BridgeError(m.code, m.message));
        } else if (m.type === "error") {
          const err = new BridgeError(m.code, m.message);
          if (["not-paired", "token-refused", "pairing-busy"].includes(m.code)) refused = err;
          this._emit("error", err);
        }
      }
    };
    socket.onclose = () => {
      this._socket = null;
      for (const p of this._pending.values()) p.reject(new BridgeError("closed", "connection closed"));
      this._pending.clear();
      if (refused && refused.code !== "pairing-busy") {
        this._wanted = false;
        this._setState("closed");
        this._emit("refused", refused);
        return;
      }
      this._retry();
    };
  }

  _retry() {
    this._socket = null;
    if (!this._wanted) {
      this._setState("closed");
      return;
    }
    this._setState("connecting");
    clearTimeout(this._timer);
    this._timer = setTimeout(() => this._open(), this._delay);
    this._delay = Math.min(this._delay * 2, this.reconnect[1]);
  }
}
