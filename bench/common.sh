# Shell functions the benchmark scripts share. Source it after setting
# `root` (the repository) and `tmp` (the run's temporary folder).

say() { echo "$*" >&2; }

# Installs the Debian packages among the arguments that are missing.
install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_release BUILD_FOLDER TARGET...: a Release build of the targets.
build_release() {
  local folder=$1
  shift
  say "Building $* (Release) in $folder"
  cmake -S "$root" -B "$folder" -DCMAKE_BUILD_TYPE=Release -DQUILLON_SANITIZE=OFF \
    -DQUILLON_BUILD_BENCH=ON >/dev/null
  cmake --build "$folder" -j2 --target "$@" >/dev/null
}

# write_nginx_config PORT DOCUMENT_ROOT HTTP_LINES: one worker serving the
# folder on 127.0.0.1:PORT with keep-alive for long lists; HTTP_LINES go into
# the http block (logging, types, redirects).
write_nginx_config() {
  local port=$1 document_root=$2 http_lines=$3 user_line=""
  # A master started as root would hand its workers to "nobody", who cannot
  # read the private temporary folder.
  if [ "$(id -u)" -eq 0 ]; then user_line="user $(id -un) $(id -gn);"; fi
  cat >"$tmp/nginx.conf" <<CONF
$user_line
worker_processes 1;
daemon on;
pid $tmp/nginx.pid;
error_log $tmp/nginx-error.log warn;
events { worker_connections 1024; }
http {
$http_lines
  default_type application/octet-stream;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 65;
  # The default (1000) would close connections in the middle of a long list.
  keepalive_requests 100000;
  client_body_temp_path $tmp/nginx-body;
  proxy_temp_path $tmp/nginx-proxy;
  fastcgi_temp_path $tmp/nginx-fastcgi;
  uwsgi_temp_path $tmp/nginx-uwsgi;
  scgi_temp_path $tmp/nginx-scgi;
  server {
    listen 127.0.0.1:$port;
    root $document_root;
    index index.html;
  }
}
CONF
}

# start_nginx DOCUMENT_ROOT HTTP_LINES: nginx on the first of a few random
# ports that it can bind; sets nginx_port.
start_nginx() {
  local port _
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + RANDOM % 30000))
    write_nginx_config "$port" "$1" "$2"
    if nginx -p "$tmp" -e "$tmp/nginx-error.log" -c "$tmp/nginx.conf" 2>>"$tmp/nginx-start.log"; then
      nginx_port=$port
      return 0
    fi
  done
  say "nginx did not start:"
  cat "$tmp/nginx-start.log" >&2
  return 1
}

# Stops the nginx of start_nginx and waits briefly for the master, which
# removes its pid file on the way out.
stop_nginx() {
  if [ -s "${tmp:-}/nginx.pid" ]; then kill "$(cat "$tmp/nginx.pid")" 2>/dev/null || true; fi
  local k
  for ((k = 0; k < 50; k++)); do
    [ -e "${tmp:-}/nginx.pid" ] || break
    sleep 0.1
  done
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
