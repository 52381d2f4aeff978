#!/usr/bin/env bash
# The production layout on one host, and its failures: a three-node Galera
# cluster, two weekly-report processes (each on its own node first), nginx
# with TLS in front. A real Chromium logs in, posts and exports 11.xls; an
# office of 300 browsers behind one address logs in; then, under load, one
# app process is killed and the other process's node is stopped (the killed
# process's users go on elsewhere, signed in; the data must survive and the
# stopped node must catch up); both processes are restarted in turn (nobody
# is logged out); a node is crashed (the users' longest wait is printed).
# Loopback only, bounded in time; stops everything it started; exit 0 only
# when every check holds. Prints each step with its time.
#
#   WEEKLY_REPORT=build/weekly-report bash tests/cluster/run.sh
# See lib.sh for the ports and other settings.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WEEKLY_REPORT="${WEEKLY_REPORT:-$ROOT/build/weekly-report}"
[ -x "$WEEKLY_REPORT" ] || { echo "no server binary at $WEEKLY_REPORT" >&2; exit 1; }
for tool in mariadbd mariadb-install-db nginx openssl rsync node curl; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh with WITH_TEST_DEPS=1)" >&2; exit 1; }
done
[ -f /usr/lib/galera/libgalera_smm.so ] || { echo "galera-4 is missing" >&2; exit 1; }
export NODE_PATH="${NODE_PATH:-$ROOT/tests/node/node_modules}"

# shellcheck source=tests/cluster/lib.sh
source "$ROOT/tests/cluster/lib.sh"
# shellcheck source=tests/cluster/failures.sh
source "$ROOT/tests/cluster/failures.sh"
trap cluster_cleanup EXIT
# The whole run is bounded: a stuck step ends it (and the trap cleans up).
start_watchdog "${WR_CLUSTER_LIMIT:-540}"

STEPS=()
START=$SECONDS
STEP_START=$SECONDS
step() {  # step "what was done": closes the running step
  STEPS+=("$(printf '%-72s %4ds' "$1" $((SECONDS - STEP_START)))")
  log "ok: $1"
  STEP_START=$SECONDS
}

start_cluster
step "three Galera nodes synced (bootstrap + 2 full state transfers)"

start_app 1
start_app 2
step "two app processes up (app 1 on node1 first, app 2 on node2 first)"

start_nginx
curl -s -o /dev/null -w '%{http_code} %{redirect_url}' "http://127.0.0.1:$HTTP_PORT/x" | grep -q "^301 https://" \
  || fail "plain HTTP is not redirected to HTTPS"
curl -fs -o /dev/null "$BASE/static/wr.css" 2>/dev/null && fail "an untrusted certificate was accepted"
step "nginx with TLS (self-signed certificate) in front of both"

mkdir -p "$RUN/browser"
timeout 180 node "$ROOT/tests/cluster/browser.cjs" "$BASE" "$RUN/browser" >"$RUN/browser/result.json" \
  || fail "the browser could not log in, post and export"
step "Chromium over HTTPS: login, post, export 11.xls (valid xls)"

# An office behind one address: 300 browsers of 6 connections each log in at
# once, straight to app 2 (the address is the peer's) and through nginx (the
# forwarded one). 127.0.0.1 is the apps' trusted proxy, so the office comes
# from other loopback addresses.
for via in "http://127.0.0.1:$(app_port 2) 127.0.0.2 directly" "$BASE 127.0.0.3 through nginx"; do
  read -r office_base office_address office_how <<<"$via"
  NODE_EXTRA_CA_CERTS="$RUN/nginx/tls/cert.pem" timeout 120 node "$ROOT/tests/cluster/office.cjs" \
    "$office_base" "$office_address" 300 6 >"$RUN/office-${office_address}.log" 2>&1 \
    || { cat "$RUN/office-${office_address}.log" >&2; fail "the office ($office_how) could not log in"; }
  log "$(head -1 "$RUN/office-${office_address}.log")"
  step "an office of 300 browsers x 6 connections, one address, $office_how: all in, no 503"
done

# ---- load, then the failures (see failures.sh) ------------------------------------
failure_steps

stop_watchdog
echo
echo "Cluster test passed in $((SECONDS - START)) s:"
printf '  %s\n' "${STEPS[@]}"
