#!/usr/bin/env bash
# The launcher's whole road on one machine: publishes a small full-client
# build (with a signed demo installer) as the launcher's channel, serves it
# with nginx on 127.0.0.1 and runs VelaLauncher.exe against it. With a display
# you drive the window yourself; without one it runs on a private X server,
# ticks the agreement, presses download now, waits for the end and saves a
# screenshot of the finished window as build/demo/launcher_finished.png.
#   scripts/demo-launcher.sh [--keep]     (--keep leaves the demo folder in place)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo-serve.sh
start_demo vela-launcher-demo VelaLauncher demo_installer screen_shot -- "$@"

say "Making the full-client build in $work/build, with a signed demo installer"
mkdir -p "$work/keys" "$work/build/data"
"$vela" keygen "$work/keys/private.pem" "$work/keys/public.pem"
cp build/demo/VelaInstall.exe "$work/build/VelaInstall.exe"
for pack in maps music models; do head -c 8000000 /dev/urandom > "$work/build/data/$pack.bin"; done
echo "Lantern Of Ash" > "$work/build/data/readme.txt"
# Signed in the build already, so publishing signs it to the same bytes.
"$vela" sign --key "$work/keys/private.pem" "$work/build/VelaInstall.exe"
(cd "$work/build" && find . -type f | sort | sed 's|^\./|  |')

# The launcher's channel is fixed in the program below the content server's root.
server_root=$work/server
channel=$server_root/vela/velafullclientorbis
say "Publishing it into $channel"
"$vela" publish "$work/build" "$channel" --version 1 --manifest fullclientver.dat \
  --store '*.bin' --sign VelaInstall.exe --sign-key "$work/keys/private.pem"
sed 's/^/  /' "$channel/config.xml"

say "Serving it with nginx on 127.0.0.1, each response held to 4 MB/s"
serve_with_nginx "$server_root" "$work" 4m
echo "  http://127.0.0.1:$port/ serves $server_root"

say "A local analytics endpoint that prints each usage event"
events_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -u - "$events_port" > "$work/events.log" 2>/dev/null <<'PY' &
import json, sys
from http.server import BaseHTTPRequestHandler, HTTPServer
class Events(BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        try:
            event = json.loads(body)
            print(event.get("EventID", "?"), event.get("EventValue", ""))
        except ValueError:
            print("(not JSON)")
        self.send_response(200)
        self.end_headers()
        self.wfile.write(b"{}")
    def log_message(self, *args):
        pass
HTTPServer(("127.0.0.1", int(sys.argv[1])), Events).serve_forever()
PY
pids+=("$!")
echo "  http://127.0.0.1:$events_port/event"

# The page inside the launcher's frame: a news page on the same server, named
# by the Param.ini beside a copy of the program (build/bin stays as built).
mkdir -p "$server_root/news" "$work/launcher"
cat > "$server_root/news/index.html" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
body { background: transparent; color: #f0d9b5; font: 15px sans-serif; margin: 18px 24px; }
h1 { font-size: 20px; color: #ffb347; margin: 0 0 12px; }
li { margin: 6px 0; }
</style></head><body>
<h1>岚烬 · 最新公告</h1>
<ul>
<li>完整客户端已开放下载，安装后即可进入游戏。</li>
<li>灯火节活动将于本周五开启，敬请期待。</li>
<li>演示服务器：本页由本地 nginx 提供。</li>
</ul>
</body></html>
HTML
cp build/bin/VelaLauncher.exe "$work/launcher/"
printf 'LauncherUrl&http://127.0.0.1:%s/news/index.html' "$port" > "$work/launcher/Param.ini"
launcher=$work/launcher/VelaLauncher.exe

home=$work/home
install=$home/Games/velaorbis/vela
mkdir -p "$home"
launcher_env=(HOME="$home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
  VELA_CONTENT_SERVER_HOST="127.0.0.1:$port" VELA_PUBLISHER_KEY="$work/keys/public.pem"
  VELA_ANALYTICS_ENDPOINT="http://127.0.0.1:$events_port/event"
  VELA_ANALYTICS_APP_KEY=demo VELA_ANALYTICS_SECRET=demo)

if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  say "Running the launcher: tick the agreement and press 立即下载; close it when done"
  echo "  it installs into $install (the default folder, \$HOME/Games, for a demo home)"
  env "${launcher_env[@]}" "$launcher" || true
else
  say "No display: running the launcher on a private X server"
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
  pids+=("$!")
  exec 3>&-
  for _ in $(seq 1 100); do [[ -s $work/display ]] && break; sleep 0.05; done
  export DISPLAY=:$(head -n1 "$work/display")
  xcompmgr &
  pids+=("$!")
  env "${launcher_env[@]}" "$launcher" 2>"$work/launcher.err" &
  launcher_pid=$!
  pids+=("$launcher_pid")
  window=""
  for _ in $(seq 1 200); do
    window=$(xdotool search --onlyvisible --name '^Orbis岚烬下载器$' 2>/dev/null | head -n1 || true)
    [[ -n $window ]] && break
    sleep 0.05
  done
  [[ -n $window ]] || { echo "  the launcher did not show its window:"; cat "$work/launcher.err"; exit 1; }
  press() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.2; xdotool click 1; sleep 0.3; }
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "  ticking the agreement and pressing download now"
  press 738 502
  press 820 450
  for _ in $(seq 1 1200); do [[ -s $install/installer_started.txt ]] && break; sleep 0.1; done
  sleep 1
  build/demo/screen_shot build/demo/launcher_finished.png 1024 768
  echo "  the finished window: build/demo/launcher_finished.png"
fi

say "What happened"
if [[ -s $install/installer_started.txt ]]; then
  echo "  the launcher started the signed installer $(wc -l < "$install/installer_started.txt") time(s)"
else
  echo "  the installer did not start"
fi
count=0
while IFS= read -r file; do
  cmp -s "$work/build/$file" "$install/${file,,}" || { echo "  $file differs from the build"; exit 1; }
  count=$((count + 1))
done < <(cd "$work/build" && find . -type f | sed 's|^\./||')
echo "  all $count files of the build are in $install (names in lower case)"
echo "  usage events, in order:"
sed 's/^/    /' "$work/events.log"
