#!/usr/bin/env bash
# Serves a site on the loopback and measures PAGE with Lighthouse's phone
# profile (375 x 667 class screen, 4x CPU slow-down, 1.6 Mbit/s, 150 ms) on
# Debian's Chromium: prints "performance accessibility best-practices seo
# first-contentful-paint-ms" on one line.
#   html_lighthouse.sh SITE PAGE NODE_MODULES
set -euo pipefail
site="$1" page="$2" modules="$3"
work="$(mktemp -d /tmp/orvane_lighthouse_XXXXXX)"
port_file="$work/port"
/usr/bin/python3 - "$site" "$port_file" <<'PY' &
import http.server, socketserver, sys, functools
http.server.SimpleHTTPRequestHandler.log_message = lambda *args: None
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = socketserver.TCPServer(("127.0.0.1", 0), handler)
open(sys.argv[2], "w").write(str(server.server_address[1]))
server.timeout = 1
import time
end = time.time() + 240
while time.time() < end:
    server.handle_request()
PY
server=$!
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$port_file" ] && break; sleep 0.1; done
flags="--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking --disable-component-update --disable-sync --user-data-dir=$work/profile"
[ "$(id -u)" -eq 0 ] && flags="$flags --no-sandbox"
CHROME_PATH=/usr/bin/chromium timeout 200 node "$modules/lighthouse/cli/index.js" \
  "http://127.0.0.1:$(cat "$port_file")/$page" --quiet --form-factor=mobile --throttling-method=simulate \
  --output=json --output-path="$work/report.json" --chrome-flags="$flags" >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; exit 1; }
/usr/bin/python3 - "$work/report.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
scores = [report["categories"][c]["score"] for c in ("performance", "accessibility", "best-practices", "seo")]
fcp = report["audits"]["first-contentful-paint"]["numericValue"]
print(" ".join("%d" % round(100 * s) for s in scores), "%d" % round(fcp))
PY
