# Sourced by the demo scripts from the repository's root: how every demo
# starts and ends, and nginx serving a folder on 127.0.0.1.

say() { printf '\n== %s\n' "$*"; }

#   start_demo NAME TARGET... -- ARGUMENTS...   sets the machine up, builds
#     vela and the targets, sets vela to the built tool and work to a fresh
#     demo folder named after NAME. ARGUMENTS are the demo's own: --keep
#     leaves the folder in place. When the script ends, every process in
#     pids is stopped, last started first, and the folder goes.
start_demo() {
  local name=$1 targets=()
  shift
  while (($#)) && [[ $1 != -- ]]; do targets+=("$1"); shift; done
  keep=no
  if [[ ${2:-} == --keep ]]; then keep=yes; fi
  say "Setting up the machine and building"
  bash scripts/setup.sh
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build --target vela "${targets[@]}"
  vela=$PWD/build/bin/vela
  work=$(mktemp -d "${TMPDIR:-/tmp}/$name-XXXXXX")
  pids=()
  trap finish_demo EXIT
}

finish_demo() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  if [[ $keep == yes ]]; then echo "demo folder kept: $work"; else rm -rf "$work"; fi
}

#   serve_with_nginx ROOT WORK [RATE]   sets port and adds nginx to pids;
#     the access log, one request path a line, is WORK/nginx/access.log;
#     RATE (nginx's limit_rate, such as 4m) holds each response to that many
#     bytes a second
serve_with_nginx() {
  local root=$1 work=$2 rate=${3:-0}
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir -p "$work/nginx"
  {
    if [[ $(id -u) -eq 0 ]]; then echo "user root;"; fi
    echo "daemon off; master_process off; worker_processes 1;"
    echo "pid $work/nginx/nginx.pid; error_log $work/nginx/error.log warn;"
    echo "events { worker_connections 64; }"
    echo "http {"
    echo "  log_format requests '\$request_uri';"
    echo "  access_log $work/nginx/access.log requests;"
    for kind in client_body proxy fastcgi uwsgi scgi; do echo "  ${kind}_temp_path $work/nginx/$kind;"; done
    echo "  default_type application/octet-stream;"
    echo "  limit_rate $rate;"
    echo "  server { listen 127.0.0.1:$port; root $root; }"
    echo "}"
  } > "$work/nginx/nginx.conf"
  /usr/sbin/nginx -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
  pids+=("$!")
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.05
  done
  touch "$work/nginx/access.log"
}
