# shellcheck shell=bash
# The network of the office test, sourced by office_test.sh: a bridge, GlusterFS servers
# and workstations, each a network namespace of its own, and the replicated volume that the
# workstations mount.
#
# Everything is named after CLUSTER_ID, which the caller makes unique for the run (a second
# copy of the suite may run at the same time), and lives below CLUSTER_DIR. The addresses
# exist only inside these namespaces. cluster_down takes it all down and is safe to call at
# any point, also twice.
#
# Each server runs `glusterd -N` in a mount namespace of its own, with private
# /var/lib/glusterd, /var/log/glusterfs and /run. Workstations mount the volume with
# `nsenter --net` alone, so that the mount is seen by every process of the machine while
# its traffic leaves through the workstation's namespace.

CLUSTER_NET=10.77.0
CLUSTER_VOLUME=office
CLUSTER_PING=5   # seconds until a workstation gives a silent server up

cluster_log() { echo "[$(date +%T)] $*"; }

cluster_ns() { echo "$CLUSTER_ID-$1"; }
server_address() { echo "$CLUSTER_NET.$((10 + $1))"; }
station_address() { echo "$CLUSTER_NET.$((100 + $1))"; }

# mk_node NAME ADDRESS: a namespace with a veth on the bridge.
mk_node() {
  local ns; ns=$(cluster_ns "$1")
  ip netns add "$ns"
  ip -n "$ns" link set lo up
  ip -n "$(cluster_ns sw)" link add "v-$1" type veth peer name eth0 netns "$ns"
  ip -n "$(cluster_ns sw)" link set "v-$1" master br0 up
  ip -n "$ns" addr add "$2/24" dev eth0
  ip -n "$ns" link set eth0 up
}

# Runs the gluster command line against server $1's glusterd, bounded in time.
gcli() {
  local i=$1; shift
  timeout 60 nsenter -t "$(cat "$CLUSTER_DIR/s$i/glusterd.pid")" -n -m -- gluster --mode=script "$@"
}

# start_server I: glusterd of server I in its namespace, with its state kept in
# CLUSTER_DIR/sI, so that a server started again finds its peers, volume and brick.
start_server() {
  local i=$1
  local d="$CLUSTER_DIR/s$i"
  mkdir -p "$d/lib" "$d/log" "$d/brick"
  if [ ! -e "$d/lib/.made" ]; then
    cp -a /var/lib/glusterd/. "$d/lib/"
    touch "$d/lib/.made"
  fi
  setsid unshare --mount --propagation private -- nsenter --net="/run/netns/$(cluster_ns "s$i")" -- sh -c "
    mount --bind '$d/lib' /var/lib/glusterd && mount --bind '$d/log' /var/log/glusterfs &&
    mount -t tmpfs -o size=64m vlmrun /run && mkdir -p /run/gluster && exec glusterd -N" \
    </dev/null >>"$d/glusterd.out" 2>&1 &
  echo $! >"$d/glusterd.pid"
  disown $!   # it is stopped by kill_server or cluster_down, not waited for
  for _ in $(seq 1 150); do
    gcli "$i" peer status >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  cluster_log "glusterd of server $i does not answer"; return 1
}

# kill_server I: every process of server I (glusterd, its brick, its self-heal daemon),
# as a machine that loses its power.
kill_server() {
  local ns; ns=$(cluster_ns "s$1")
  local pid
  for pid in $(ip netns pids "$ns"); do kill -9 "$pid" 2>/dev/null || true; done
  for _ in $(seq 1 50); do
    [ -z "$(ip netns pids "$ns")" ] && return 0
    sleep 0.1
  done
  return 1
}

# cluster_up SERVERS STATIONS: the network, the servers, the volume (one brick a server,
# replica 3) and a mount of it at CLUSTER_DIR/mnt/wN on each workstation.
cluster_up() {
  local servers=$1 stations=$2 i
  mkdir -p "$CLUSTER_DIR/mnt"
  ip netns add "$(cluster_ns sw)"
  ip -n "$(cluster_ns sw)" link set lo up
  ip -n "$(cluster_ns sw)" link add br0 type bridge
  ip -n "$(cluster_ns sw)" link set br0 up
  for i in $(seq 1 "$servers"); do mk_node "s$i" "$(server_address "$i")"; done
  for i in $(seq 1 "$stations"); do mk_node "w$i" "$(station_address "$i")"; done
  for i in $(seq 1 "$servers"); do start_server "$i" || return 1; done
  for i in $(seq 2 "$servers"); do gcli 1 peer probe "$(server_address "$i")" >/dev/null || return 1; done
  for _ in $(seq 1 100); do
    [ "$(gcli 1 pool list 2>/dev/null | grep -c Connected)" -ge "$servers" ] && break
    sleep 0.2
  done
  local bricks=""
  for i in $(seq 1 "$servers"); do bricks="$bricks $(server_address "$i"):$CLUSTER_DIR/s$i/brick/b"; done
  # shellcheck disable=SC2086
  gcli 1 volume create "$CLUSTER_VOLUME" replica "$servers" transport tcp $bricks force >/dev/null || return 1
  # What the store needs of the volume (docs/office.md): a rename seen by every client at
  # once (no caching in front of lookups and opens, and none in the mount), and a record
  # lock that its holder is told it lost. A workstation cut off notices within the ping
  # timeout and fails its calls; only well after that do the servers give its locks to
  # others, so that a write it had under way can no longer land afterwards.
  local option
  for option in network.ping-timeout=$CLUSTER_PING performance.open-behind=off performance.stat-prefetch=off \
                performance.quick-read=off client.strict-locks=on server.keepalive-time=10 \
                server.keepalive-interval=2 server.keepalive-count=5 server.tcp-user-timeout=20; do
    gcli 1 volume set "$CLUSTER_VOLUME" "${option%%=*}" "${option#*=}" >/dev/null || return 1
  done
  gcli 1 volume start "$CLUSTER_VOLUME" >/dev/null || return 1
  local backups=""
  for i in $(seq 2 "$servers"); do backups="$backups${backups:+:}$(server_address "$i")"; done
  local pids=()
  for i in $(seq 1 "$stations"); do
    mkdir -p "$CLUSTER_DIR/mnt/w$i"
    nsenter --net="/run/netns/$(cluster_ns "w$i")" -- timeout 60 mount -t glusterfs \
      -o "attribute-timeout=0,entry-timeout=0,negative-timeout=0,log-file=$CLUSTER_DIR/w$i.log,backup-volfile-servers=$backups" \
      "$(server_address 1):/$CLUSTER_VOLUME" "$CLUSTER_DIR/mnt/w$i" &
    pids+=($!)
  done
  local failed=0 pid
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  return "$failed"
}

# heal: has the servers repair what a server missed while it was down, and waits (at
# most 120 s) until no brick has entries left to heal.
heal() {
  gcli 1 volume heal "$CLUSTER_VOLUME" >/dev/null 2>&1 || true
  for _ in $(seq 1 240); do
    if gcli 1 volume heal "$CLUSTER_VOLUME" info 2>/dev/null |
       awk '/^Number of entries:/ { n++; if ($4 != 0) bad = 1 } END { exit !(n > 0 && !bad) }'; then
      return 0
    fi
    sleep 0.5
  done
  return 1
}

# cut_station N / join_station N: workstation N loses the network, and gets it back.
cut_station() {
  nsenter --net="/run/netns/$(cluster_ns "w$1")" -- nft -f - <<'EOF'
table inet vlmcut {
  chain in { type filter hook input priority 0; policy drop; iif lo accept; }
  chain out { type filter hook output priority 0; policy drop; oif lo accept; }
}
EOF
}
join_station() {
  nsenter --net="/run/netns/$(cluster_ns "w$1")" -- nft delete table inet vlmcut
}

cluster_namespaces() {
  ip netns list 2>/dev/null | awk '{ print $1 }' | grep -E "^$CLUSTER_ID-" || true
}

cluster_down() {
  set +e
  local m ns pid
  for m in "$CLUSTER_DIR"/mnt/w*; do
    [ -d "$m" ] && mountpoint -q "$m" && umount -l "$m"
  done
  for ns in $(cluster_namespaces); do
    for pid in $(ip netns pids "$ns"); do kill "$pid" 2>/dev/null; done
  done
  for _ in $(seq 1 20); do
    local left=0
    for ns in $(cluster_namespaces); do [ -n "$(ip netns pids "$ns")" ] && left=1; done
    [ "$left" -eq 0 ] && break
    sleep 0.1
  done
  for ns in $(cluster_namespaces); do
    for pid in $(ip netns pids "$ns"); do kill -9 "$pid" 2>/dev/null; done
    ip netns del "$ns"
  done
}
