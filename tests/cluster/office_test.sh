#!/usr/bin/env bash
# An office on a real network file system: GlusterFS servers and workstations, each a
# network namespace of its own on one bridge, one replicated volume that every
# workstation mounts as its drive F:.
#
#  1. The office: `install /a` makes the shared copy F:\APPS\ from one workstation; every
#     workstation runs `install` from it (workstation mode) and its VLMINST, which sets the
#     mailbox root F:\MAIL\ (the first one also creates SYSADMIN).
#  2. Load: W workstations x P processes of office_load for a bounded time, for W = 1, 4
#     and 16, on the volume and on one local disk; after each, `vlmadm check` finds
#     nothing and every acknowledged change is in the store (office_load verify).
#  3. Faults: a server of the replica-3 volume killed in the middle of a load and started
#     again; a workstation cut off the network by nftables in the middle of its writes and
#     let back on; a writer cut off while it holds the store's lock, until the servers give
#     the lock to another workstation. Afterwards the same checks.
#  4. The figures, side by side.
#
# Skips with status 77 and one line where the machine cannot do it. Every loop is bounded,
# every process the test starts is stopped by it, also when it fails.
#
# usage: office_test.sh --build-dir DIR --office-load FILE --library FILE --vlmadm FILE
#                       --mkdist FILE --install FILE --vlminst FILE --sample DIR
#                       [--figures FILE]
# The figures are printed at the end, and written to FILE too (CTest shows a passing
# test's output only when asked to).
# Sizes may be changed for a quick run: OFFICE_STATIONS (16), OFFICE_PROCESSES (2),
# OFFICE_SECONDS (10), OFFICE_FAULT_SECONDS (40).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

skip() { echo "office_cluster: skipped: $*"; exit 77; }
fail() { echo "office_cluster: FAILED: $*" >&2; exit 1; }

while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir=$2 ;;
    --office-load) office_load=$2 ;;
    --library) library=$2 ;;
    --vlmadm) vlmadm=$2 ;;
    --mkdist) mkdist=$2 ;;
    --install) installer=$2 ;;
    --vlminst) vlminst=$2 ;;
    --sample) sample=$2 ;;
    --figures) figures_out=$2 ;;
    *) fail "unknown argument $1" ;;
  esac
  shift 2
done
: "${build_dir:?}" "${office_load:?}" "${library:?}" "${vlmadm:?}" "${mkdist:?}" "${installer:?}" "${vlminst:?}" "${sample:?}"

stations=${OFFICE_STATIONS:-16}
processes=${OFFICE_PROCESSES:-2}
load_seconds=${OFFICE_SECONDS:-10}
fault_seconds=${OFFICE_FAULT_SECONDS:-40}
servers=3
[ "$stations" -ge 4 ] || fail "OFFICE_STATIONS must be at least 4"

# --- Can this machine do it? -------------------------------------------------------------
[ "$(id -u)" -eq 0 ] || skip "making network namespaces needs root"
for tool in ip nsenter unshare setsid timeout glusterd gluster mount.glusterfs nft mountpoint strace; do
  command -v "$tool" >/dev/null 2>&1 ||
    skip "$tool is missing (packages glusterfs-server glusterfs-client nftables iproute2 strace)"
done
[ -c /dev/fuse ] || skip "no /dev/fuse for the GlusterFS client"
CLUSTER_ID="vlmo$$r$RANDOM"
if ! ip netns add "$CLUSTER_ID-probe" 2>/dev/null; then
  skip "this machine cannot make network namespaces"
fi
nft_works=1
nsenter --net="/run/netns/$CLUSTER_ID-probe" -- nft list ruleset >/dev/null 2>&1 || nft_works=0
ip netns del "$CLUSTER_ID-probe"
[ "$nft_works" -eq 1 ] || skip "nftables does not work in a network namespace here"

CLUSTER_DIR="$(mktemp -d "${TMPDIR:-/tmp}/vlm-office.XXXXXX")"
# shellcheck source=cluster.sh
. "$here/cluster.sh"

background=()   # every process started in the background, stopped on the way out
finish() {
  local status=$?
  set +e
  for pid in "${background[@]}"; do kill -9 "$pid" 2>/dev/null; done
  cluster_down
  if [ "$status" -ne 0 ] && [ -n "${OFFICE_KEEP:-}" ]; then
    echo "office_cluster: kept $CLUSTER_DIR"
  else
    chmod -R u+w "$CLUSTER_DIR" 2>/dev/null
    rm -rf "$CLUSTER_DIR"
  fi
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

export VLM_UI=none VLMDEF_LIBRARY="$library"
admin_password="Office-Admin-1"
admin_pw="$CLUSTER_DIR/admin.pw"
(umask 077; printf '%s\n' "$admin_password" >"$admin_pw")
figures="$CLUSTER_DIR/figures"
: >"$figures"

station_prefix() { echo "$CLUSTER_DIR/ws/w$1"; }
local_prefix() { echo "$CLUSTER_DIR/local/w$1"; }
# on_station N COMMAND...: COMMAND on workstation N (its network, its prefix).
on_station() {
  local n=$1; shift
  nsenter --net="/run/netns/$(cluster_ns "w$n")" -- env VLM_PREFIX="$(station_prefix "$n")" "$@"
}
# log_lines FILE PATTERN: how many lines of FILE match (0 when there is no FILE).
log_lines() {
  if [ -f "$1" ]; then tr -d '\r' <"$1" | grep -c "$2" || true; else echo 0; fi
}

# --- The network and the volume ------------------------------------------------------------
cluster_log "bringing up $servers servers and $stations workstations ($CLUSTER_ID)"
cluster_up "$servers" "$stations" || fail "the cluster did not come up"
cluster_log "volume $CLUSTER_VOLUME mounted on $stations workstations"

for n in $(seq 1 "$stations"); do
  prefix=$(station_prefix "$n")
  mkdir -p "$prefix/dosdevices" "$prefix/drive_c/WINDOWS/SYSTEM"
  ln -s "$CLUSTER_DIR/mnt/w$n" "$prefix/dosdevices/f:"
done

# --- 1. The office -------------------------------------------------------------------------
# wait_setup N COUNT: until workstation N's VLMINST.LOG has COUNT ends of a setup (60 s).
wait_setup() {
  local log_file
  log_file="$(station_prefix "$1")/drive_c/WINDOWS/VLMINST.LOG"
  for _ in $(seq 1 600); do
    [ "$(log_lines "$log_file" '^VLMINST: \(finished\|cancelled\|ended with errors\)')" -ge "$2" ] && break
    sleep 0.1
  done
  log_lines "$log_file" '^VLMINST: finished' | grep -qx "$2" ||
    { tr -d '\r' <"$log_file" >&2 2>/dev/null; fail "the setup of workstation $1 did not finish"; }
}

"$mkdist" --install "$installer" --search "$(dirname "$vlminst")" "$sample/sample.manifest" \
  "$CLUSTER_DIR/dist" >/dev/null || fail "mkdist failed"
ln -s "$CLUSTER_DIR/dist" "$(station_prefix 1)/dosdevices/a:"
printf 'expect-dialog Network Shared Directory\ntype 1000 F:\\APPS\npress OK\nanswer Yes\n' >"$CLUSTER_DIR/shared.script"
(cd "$(station_prefix 1)/drive_c" &&
 on_station 1 VLM_UI="script:$CLUSTER_DIR/shared.script" "$CLUSTER_DIR/dist/install" /a) ||
  fail "install /a failed"
wait_setup 1 1
shared="$CLUSTER_DIR/mnt/w1/APPS"
tr -d '\r' <"$shared/INSTALL.INF" | grep -qx 'NetworkDir=F:\\APPS\\' || fail "the shared copy carries no network mark"
cluster_log "shared copy F:\\APPS\\ made by install /a on workstation 1"

# The first workstation creates SYSADMIN; the others find it there.
(umask 077
 printf 'expect-dialog Mailbox Root\ntype 101 F:\\MAIL\\\npress OK\nexpect-dialog SYSADMIN Password\ntype 101 %s\ntype 102 %s\npress OK\n' \
   "$admin_password" "$admin_password" >"$CLUSTER_DIR/first.script")
printf 'expect-dialog Mailbox Root\ntype 101 F:\\MAIL\\\npress OK\n' >"$CLUSTER_DIR/next.script"
setup_station() {
  (cd "$(station_prefix "$1")/drive_c" &&
   on_station "$1" VLM_UI="script:$2" "$CLUSTER_DIR/mnt/w$1/APPS/install") || fail "install on workstation $1 failed"
}
setup_station 1 "$CLUSTER_DIR/first.script"
wait_setup 1 2
for n in $(seq 2 "$stations"); do setup_station "$n" "$CLUSTER_DIR/next.script"; done
for n in $(seq 2 "$stations"); do wait_setup "$n" 1; done
for n in $(seq 1 "$stations"); do
  tr -d '\r' <"$(station_prefix "$n")/drive_c/WINDOWS/WIN.INI" | grep -qx 'MailBox=F:\\MAIL\\' ||
    fail "workstation $n has no mailbox root F:\\MAIL\\"
done
on_station 2 "$vlmadm" user show SYSADMIN >/dev/null || fail "workstation 2 does not see SYSADMIN"
on_station 3 "$vlmadm" check >/dev/null || fail "vlmadm check after the installation: $(on_station 3 "$vlmadm" check)"
cluster_log "the office is set up: $stations workstations, mailbox root F:\\MAIL\\ on the volume"

# The same machines on one local disk, for the figures beside: prefixes whose F: is one
# local directory.
mkdir -p "$CLUSTER_DIR/local/share"
for n in $(seq 1 "$stations"); do
  prefix=$(local_prefix "$n")
  mkdir -p "$prefix/dosdevices"
  ln -s "$CLUSTER_DIR/local/share" "$prefix/dosdevices/f:"
  VLM_PREFIX="$prefix" "$vlmadm" root set 'F:\MAIL\' >/dev/null || fail "local root"
done
VLM_PREFIX="$(local_prefix 1)" "$vlmadm" user add SYSADMIN --new-password-file "$admin_pw" >/dev/null ||
  fail "local SYSADMIN"

# --- 2. Load -----------------------------------------------------------------------------
phase_number=0
# start_load WHERE PHASE W SECONDS: W workstations x P processes in the background; their
# pids in load_pids, their journals in CLUSTER_DIR/journals/PHASE-*.
start_load() {
  local where=$1 phase=$2 count=$3 seconds=$4 n p
  phase_number=$((phase_number + 1))
  mkdir -p "$CLUSTER_DIR/journals"
  load_pids=()
  for n in $(seq 1 "$count"); do
    for p in $(seq 1 "$processes"); do
      local arguments=(run --phase "$phase" --phase-number "$phase_number" --workstation "$n" --process "$p"
                       --users 4 --seconds "$seconds" --grace 90 --drive F:
                       --journal "$CLUSTER_DIR/journals/$phase-$n-$p" --admin-password-file "$admin_pw")
      if [ "$where" = cluster ]; then
        on_station "$n" timeout 300 "$office_load" "${arguments[@]}" >>"$CLUSTER_DIR/load.out" 2>&1 &
      else
        VLM_PREFIX="$(local_prefix "$n")" timeout 300 "$office_load" "${arguments[@]}" >>"$CLUSTER_DIR/load.out" 2>&1 &
      fi
      load_pids+=($!)
      background+=($!)
    done
  done
}
wait_load() {
  local pid failed=0
  for pid in "${load_pids[@]}"; do wait "$pid" || failed=1; done
  [ "$failed" -eq 0 ] || { cat "$CLUSTER_DIR/load.out" >&2; fail "a load process failed"; }
}
# check_phase WHERE PHASE STATION: vlmadm check and office_load verify on workstation
# STATION (the last one, which wrote only in the load of all workstations).
check_phase() {
  local where=$1 phase=$2 station=$3 output
  local run=(on_station "$station")
  [ "$where" = cluster ] || run=(env VLM_PREFIX="$(local_prefix "$station")")
  output=$("${run[@]}" "$vlmadm" check 2>&1) || fail "vlmadm check after load $phase: $output"
  output=$("${run[@]}" "$office_load" verify --admin-password-file "$admin_pw" "$CLUSTER_DIR/journals/$phase"-*) ||
    fail "acknowledged changes are missing after load $phase: $output"
  cluster_log "load $phase: $output"
}
# report LABEL PHASE [--window FROM,TO]: the figures of a load, kept in report.LABEL and
# gathered in the figures file.
report() {
  "$office_load" report --label "$1" "${@:3}" "$CLUSTER_DIR/journals/$2"-* >"$CLUSTER_DIR/report.$1" ||
    fail "no figures for load $2"
  cat "$CLUSTER_DIR/report.$1" >>"$figures"
}
run_load() {
  local where=$1 phase=$2 count=$3
  start_load "$where" "$phase" "$count" "$load_seconds"
  wait_load
  check_phase "$where" "$phase" "$stations"
  report "$where-$count" "$phase"
}

cluster_log "load: 1, 4 and $stations workstations x $processes processes, $load_seconds s each"
run_load cluster A 1
run_load local a 1
run_load cluster B 4
run_load local b 4
if [ "$stations" -gt 4 ]; then
  run_load cluster C "$stations"
  run_load local c "$stations"
fi

# --- 3. Faults -----------------------------------------------------------------------------
now_us() { echo $(( $(date +%s%N) / 1000 )); }

# A server killed with everything on it, and started again, in the middle of a load.
cluster_log "fault: server 3 killed in the middle of a load of 4 workstations"
start_load cluster K 4 "$fault_seconds"
sleep 5
killed=$(now_us)
kill_server 3 || fail "server 3 did not die"
sleep 10
start_server 3 || fail "server 3 did not start again"
restarted=$(now_us)
wait_load
heal || fail "the volume did not heal after server 3 came back"
check_phase cluster K "$stations"
report server-killed K --window "$killed,$restarted"

# A workstation cut off in the middle of its writes. Its calls must fail with the
# library's codes within bounded time, the others go on, and after the cut heals its
# refused changes land and nothing acknowledged is lost.
cluster_log "fault: workstation 4 cut off the network in the middle of a load of 4 workstations"
start_load cluster N 4 "$fault_seconds"
sleep 5
cut=$(now_us)
cut_station 4 || fail "nftables did not cut workstation 4 off"
sleep 30
join_station 4 || fail "workstation 4 could not be let back on"
joined=$(now_us)
wait_load
check_phase cluster N "$stations"
report station-cut N --window "$cut,$joined"
cut_figures=$(grep '^STATION 4 ' "$CLUSTER_DIR/report.station-cut") || fail "workstation 4 made no calls during the cut"
longest_ms=$(echo "$cut_figures" | sed -n 's/.*longest_ms=\([0-9]*\).*/\1/p')
refused=$(echo "$cut_figures" | sed -n 's/.* refused=\([0-9]*\).*/\1/p')
[ "$refused" -gt 0 ] || fail "workstation 4's calls did not fail while it was cut off: $cut_figures"
[ "$longest_ms" -le 60000 ] || fail "a call of workstation 4 took ${longest_ms} ms: not bounded"
others=$(awk '/^STATION [123] / { sub(/.*acknowledged=/, ""); sub(/ .*/, ""); s += $0 } END { print s + 0 }' "$CLUSTER_DIR/report.station-cut")
[ "$others" -gt 0 ] || fail "the other workstations did not go on while workstation 4 was cut off"

# A lock across a partition. Workstation 2 is held in the middle of a store write, holding
# the record lock (strace delays its first fsync, that of the new file), and is cut off
# until the servers have given its lock to workstation 1, which changes the same user and
# is answered. When workstation 2 goes on, its write must fail: its new file was made from
# the store as it was before workstation 1's change, and putting it in place would lose an
# acknowledged change.
cluster_log "fault: a writer holding the store's lock cut off until the servers give the lock away"
on_station 1 "$vlmadm" --password-file "$admin_pw" user add LOCKUSER --no-password >/dev/null ||
  fail "cannot add LOCKUSER"
mail_dir="$CLUSTER_DIR/mnt/w1/MAIL"
temporaries() { find "$mail_dir" -maxdepth 1 -name '.VLMSECUR.INI.~*' -printf '%f\n' 2>/dev/null | sort; }
before=$(temporaries)
held_seconds=45
# (A sanitizer build's leak check cannot run under ptrace and would end the program with 1.)
on_station 2 ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" timeout 150 \
  strace -f -o /dev/null -e trace=fsync -e "inject=fsync:delay_enter=${held_seconds}000000:when=1" \
  "$vlmadm" --password-file "$admin_pw" user change LOCKUSER --comment from-workstation-2 \
  >"$CLUSTER_DIR/held.out" 2>&1 &
held=$!
background+=("$held")
held_started=$(date +%s)
for _ in $(seq 1 200); do
  [ "$(temporaries)" != "$before" ] && break
  sleep 0.05
done
[ "$(temporaries)" != "$before" ] || fail "workstation 2 did not get into its write"
cut_station 2 || fail "nftables did not cut workstation 2 off"
on_station 1 timeout 90 "$vlmadm" --password-file "$admin_pw" user change LOCKUSER --comment from-workstation-1 \
  >/dev/null || fail "workstation 1 could not change LOCKUSER while workstation 2 was cut off"
waited=$(( $(date +%s) - held_started ))
join_station 2 || fail "workstation 2 could not be let back on"
for _ in $(seq 1 600); do
  stat "$CLUSTER_DIR/mnt/w2/MAIL" >/dev/null 2>&1 && break
  sleep 0.1
done
back=$(( $(date +%s) - held_started ))
held_status=0
wait "$held" || held_status=$?
[ "$held_status" -eq 12 ] ||
  fail "the held writer of workstation 2 ended with $held_status, not 12: $(cat "$CLUSTER_DIR/held.out")"
comment=$(on_station 3 "$vlmadm" user show LOCKUSER --json | sed -n 's/.*"comment":"\([^"]*\)".*/\1/p')
[ "$comment" = from-workstation-1 ] || fail "workstation 1's acknowledged change was lost: the comment is '$comment'"
output=$(on_station 3 "$vlmadm" check 2>&1) || fail "vlmadm check after the lock was lost: $output"
if [ "$back" -lt "$held_seconds" ]; then
  lock_note="workstation 1 answered after ${waited} s, workstation 2 was back after ${back} s and its write failed with 12"
else
  lock_note="workstation 2 was back only after ${back} s, when its write had already failed for want of the network"
fi
cluster_log "lock across a partition: $lock_note"

# --- 4. The figures ------------------------------------------------------------------------
figure() { grep "^FIGURE $1 " "$figures" | sed -n "s/.* $2=\([0-9.]*\).*/\1/p" | head -n 1; }
print_figures() {
  echo "office_cluster: acknowledged changes per second and their 99th-percentile latency,"
  echo "$processes processes per workstation, each workstation a namespace with a mount of its own"
  printf '%-14s %-28s %s\n' "workstations" "GlusterFS, replica 3" "one local disk"
  for count in $(printf '%s\n' 1 4 "$stations" | uniq); do
    printf '%-14s %-28s %s\n' "$count" \
      "$(figure "cluster-$count" rate)/s  p99 $(figure "cluster-$count" p99_ms) ms" \
      "$(figure "local-$count" rate)/s  p99 $(figure "local-$count" p99_ms) ms"
  done
  echo "faults (4 workstations; local disk, no fault: $(figure local-4 rate)/s  p99 $(figure local-4 p99_ms) ms):"
  echo "  server 3 killed: $(figure server-killed rate)/s  p99 $(figure server-killed p99_ms) ms over the load;" \
       "refused $(figure server-killed refused)"
  echo "  workstation 4 cut for 30 s: $(figure station-cut rate)/s  p99 $(figure station-cut p99_ms) ms over the load;" \
       "workstation 4: $refused calls refused, the longest $longest_ms ms; the others: $others changes acknowledged during the cut"
  echo "  a lock lost across a partition: $lock_note"
}
echo
print_figures | tee "${figures_out:-/dev/null}"
echo "office_cluster: passed"
