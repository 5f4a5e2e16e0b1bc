#!/usr/bin/env bash
# The whole system on one machine: makes a small demo game build, publishes
# it as a channel, serves the channel with nginx on 127.0.0.1 and updates an
# install folder from it, saying what happened at each step.
#   scripts/demo.sh [--keep]     (--keep leaves the demo folder in place)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo-serve.sh
start_demo vela-demo VelaUpdate demo_client demo_plugin -- "$@"

say "Making a publisher key pair (thrown away at the end)"
mkdir -p "$work/keys"
"$vela" keygen "$work/keys/private.pem" "$work/keys/public.pem"

say "Making the demo game build in $work/build"
build=$work/build
mkdir -p "$build/art" "$build/data/maps" "$build/data/config" "$build/plugins" "$build/packs"
cp build/demo/VelaClient.exe "$build/VelaClient.exe"
cp build/demo/loading.jpg "$build/art/loading.jpg"
cp build/demo/demo_plugin.so "$build/plugins/demo_plugin.so"
for map in harbour forest ruins; do
  for i in $(seq 1 2000); do echo "$map tile $i: grass stone water lantern"; done > "$build/data/maps/$map.map"
done
printf '[video]\nwidth=1280\nheight=720\n' > "$build/data/config/game.ini"
mkdir -p "$work/pack/music"
for track in theme battle; do head -c 20000 /dev/urandom > "$work/pack/music/$track.ogg"; done
build/bin/7-zip/7z.exe a -bd -bso0 "$build/packs/music.7z" "$work/pack/*"
# The build's programs leave the build signed; publishing with --sign signs
# them again to the same bytes, so a copy left unsigned would be caught too.
"$vela" sign --key "$work/keys/private.pem" "$build/VelaClient.exe" "$build/plugins/demo_plugin.so"
(cd "$build" && find . -type f | sort | sed 's|^\./|  |')

# The updater serves one channel, fixed in the program, below the content
# server's root.
server_root=$work/server
channel=$server_root/vela/channels/OrbisMicroClientNew

say "Publishing version 1 into $channel"
publish() {
  "$vela" publish "$build" "$channel" --version "$1" "${@:2}" \
    --archive '*.7z' --store '*.jpg' --plugin 'plugins/*.so' \
    --sign VelaClient.exe --sign 'plugins/*.so' --sign-key "$work/keys/private.pem" \
    --loading art/loading.jpg
}
publish 1
sed 's/^/  /' "$channel/config.xml"
echo "  signed beside it: config.xml.sig and 1/s3ver.dat.sig (the key's statements):"
sed 's/^/    /' "$channel/config.xml.sig"
"$vela" verify --key "$work/keys/public.pem" "$channel" | sed 's/^/  /'

say "Serving the channel with nginx on 127.0.0.1"
serve_with_nginx "$server_root" "$work"
echo "  http://127.0.0.1:$port/ serves $server_root"

say "Setting up the install folder: the updater, its extractor and its settings"
install=$work/install
mkdir -p "$install"
cp build/bin/VelaUpdate.exe "$install/"
cp -P -r build/bin/7-zip "$install/"
{
  echo "[deployment]"
  echo "content_server_host = 127.0.0.1:$port"
  echo "publisher_key = $work/keys/public.pem"
  echo "require_signed_metadata = 1"
} > "$install/settings.ini"
(cd "$install" && find . -mindepth 1 -maxdepth 1 | sort | sed 's|^\./|  |')
if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  echo "  a display is present: the updater shows its splash window"
fi

seen=0
# Runs the updater as the platform would, with a parameter string, and lists
# what it fetched besides the channel configuration, the manifest and their
# signatures.
update() {
  rm -f "$install/client_started.txt"
  # Its own lines are shown once; later the server's log tells the story.
  if [[ ${1:-} == --show-output ]]; then
    echo "  VelaUpdate.exe says (standard error, plain lines as it is not a terminal):"
    "$install/VelaUpdate.exe" "user=demo token=42" 2>&1 | sed 's/^/    /'
  else
    "$install/VelaUpdate.exe" "user=demo token=42" 2>/dev/null
  fi
  local fetched
  fetched=$(tail -n "+$((seen + 1))" "$work/nginx/access.log" |
    grep -v -e '/s3ver.dat$' -e '/config.xml$' -e '\.sig$' || true)
  seen=$(wc -l < "$work/nginx/access.log")
  if [[ -z $fetched ]]; then
    echo "  fetched nothing: the install folder was current"
  else
    echo "  fetched $(echo "$fetched" | wc -l) item(s):"
    echo "$fetched" | sed 's/^/    /'
  fi
}

# Every build file but the archive, compared with its installed copy.
compare_install() {
  local count=0 file
  while IFS= read -r file; do
    cmp -s "$build/$file" "$install/${file,,}" || { echo "  $file differs from the build"; return 1; }
    count=$((count + 1))
  done < <(cd "$build" && find . -type f ! -name '*.7z' | sed 's|^\./||')
  echo "  all $count files match the build (installed with lower-case names)"
}

say "Updating the install folder $install (only the updater so far)"
update --show-output
(cd "$install" && find . -type f | sort | sed 's|^\./|  |')
echo "  music/ came out of packs/music.7z, which was extracted and deleted;"
echo "  s3ver.dat is the local version record, s3ver.dat.lock the engine's folder lock,"
echo "  channel.serial the serial of the last signed metadata it accepted,"
echo "  log/update.log the updater's log"
# The client runs on its own after the updater has ended; give it a moment.
for _ in $(seq 1 50); do [[ -s $install/client_started.txt ]] && break; sleep 0.1; done
if [[ -s $install/client_started.txt ]]; then
  echo "  the updater then started the client with: $(cat "$install/client_started.txt")"
else
  echo "  the client did not start; the updater's log says:"
  sed 's/^/    /' "$install/log/update.log"
fi
compare_install
"$vela" verify --key "$work/keys/public.pem" "$install/velaclient.exe" "$install/plugins/demo_plugin.so" |
  sed 's/^/  /'

say "Running the updater again"
update

say "Damaging data/maps/forest.map and running again"
echo "damage" > "$install/data/maps/forest.map"
update
cmp -s "$install/data/maps/forest.map" "$build/data/maps/forest.map" && echo "  data/maps/forest.map repaired"

say "Changing one file, publishing version 2 and updating"
echo "ruins tile 2001: a new lantern" >> "$build/data/maps/ruins.map"
# Kept to play a replaying server below.
cp "$channel/config.xml" "$work/config.xml.v1"
cp "$channel/config.xml.sig" "$work/config.xml.v1.sig"
publish 2 --previous "$channel/1"
update
compare_install

say "A server that replays version 1's signed metadata is refused"
cp "$channel/config.xml" "$work/config.xml.v2"
cp "$channel/config.xml.sig" "$work/config.xml.sig.v2"
cp "$work/config.xml.v1" "$channel/config.xml"
cp "$work/config.xml.v1.sig" "$channel/config.xml.sig"
status=0
# Without a screen, so that the refusal ends the run instead of waiting in a
# message box.
env -u DISPLAY -u WAYLAND_DISPLAY "$install/VelaUpdate.exe" "user=demo token=42" 2>/dev/null ||
  status=$?
echo "  the updater ended with status $status and logged:"
grep "Metadata" "$install/log/update.log" | sed 's/^/    /'
cp "$work/config.xml.v2" "$channel/config.xml"
cp "$work/config.xml.sig.v2" "$channel/config.xml.sig"

say "Done; nginx stops and the demo folder goes when this script ends"
