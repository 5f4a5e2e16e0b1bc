# Sourced by the demo scripts: serves a folder with nginx on 127.0.0.1.
#   serve_with_nginx ROOT WORK [RATE]   sets port and nginx_pid; the access log,
#     one request path a line, is WORK/nginx/access.log; RATE (nginx's
#     limit_rate, such as 4m) holds each response to that many bytes a second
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
  nginx_pid=$!
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.05
  done
  touch "$work/nginx/access.log"
}
