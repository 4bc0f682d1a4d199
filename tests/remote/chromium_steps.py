# Drives headless Chromium over its DevTools protocol, as a user's phone would be driven:
#   chromium_steps.py <chromium> <profile dir> <url> <Authorization header or ""> <script>...
# Opens the URL (sending the header with every request, as a browser does after the login),
# then runs each script in the page, awaiting it when it is a promise, and prints each result
# on a line of its own. Everything is bounded: 60 s in all; Chromium ends with the script.
import base64, json, os, socket, struct, subprocess, sys, time, urllib.request

chromium, profile, url, authorization = sys.argv[1:5]
scripts = sys.argv[5:]
deadline = time.time() + 60

def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port

port = free_port()
browser = subprocess.Popen([chromium, "--headless", "--no-sandbox", "--disable-gpu",
    "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--window-size=412,915",
    "--user-data-dir=" + profile, "--remote-debugging-address=127.0.0.1",
    "--remote-debugging-port=%d" % port, "about:blank"],
    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

class Socket:
    """The smallest WebSocket client the protocol needs: text frames, masked as clients must."""
    def __init__(self, address):
        host, rest = address[len("ws://"):].split("/", 1)
        name, port = host.split(":")
        self.s = socket.create_connection((name, int(port)), timeout=10)
        key = base64.b64encode(os.urandom(16)).decode()
        self.s.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\n"
                        "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                        "Sec-WebSocket-Version: 13\r\n\r\n" % (rest, host, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            head += self.s.recv(1)
        self.buffer = b""
        self.next = 0
    def read(self, n):
        while len(self.buffer) < n:
            chunk = self.s.recv(65536)
            if not chunk:
                raise EOFError
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data
    def send(self, method, params=None):
        self.next += 1
        data = json.dumps({"id": self.next, "method": method, "params": params or {}}).encode()
        mask = os.urandom(4)
        head = bytes([0x81])
        if len(data) < 126: head += bytes([0x80 | len(data)])
        elif len(data) < 65536: head += bytes([0x80 | 126]) + struct.pack(">H", len(data))
        else: head += bytes([0x80 | 127]) + struct.pack(">Q", len(data))
        self.s.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))
        while time.time() < deadline:  # skip events until our answer comes
            first, second = self.read(2)
            size = second & 0x7F
            if size == 126: size = struct.unpack(">H", self.read(2))[0]
            elif size == 127: size = struct.unpack(">Q", self.read(8))[0]
            message = self.read(size)
            if first & 0x0F != 1: continue
            answer = json.loads(message)
            if answer.get("id") == self.next: return answer
        raise TimeoutError(method)

try:
    target = None
    while target is None and time.time() < deadline:
        try:
            pages = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json" % port, timeout=2))
            target = next(p for p in pages if p.get("type") == "page")
        except Exception:
            time.sleep(0.2)
    ws = Socket(target["webSocketDebuggerUrl"])
    ws.send("Network.enable")
    if authorization:
        ws.send("Network.setExtraHTTPHeaders", {"headers": {"Authorization": authorization}})
    ws.send("Page.navigate", {"url": url})
    ready = "new Promise(r=>{const t=()=>document.readyState==='complete'?r(1):setTimeout(t,50);t();})"
    time.sleep(0.3)
    ws.send("Runtime.evaluate", {"expression": ready, "awaitPromise": True})
    for script in scripts:
        answer = ws.send("Runtime.evaluate", {"expression": script, "awaitPromise": True,
                                              "returnByValue": True})
        print(json.dumps(answer.get("result", {}).get("result", {}).get("value")), flush=True)
finally:
    browser.kill()
    browser.wait()
