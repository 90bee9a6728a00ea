# Shared by freshroot.sh and cross.sh, which source it: running commands in
# a root made by mmdebstrap, which has device nodes of its own. Every mount
# is made in a mount namespace of the command's own, so that none outlives
# it and removing the root can never reach this machine's /dev or /proc.

# in_root ROOT NET USER COMMAND: runs the shell command COMMAND in ROOT as
# USER (root or a user name) with /proc, /sys, a devpts and a /dev/shm
# (Python's process pools need it) of its own; NET
# "loopback" gives it a network namespace with only loopback, "host" this
# machine's network.
in_root() {
  _root=$1 _net=$2 _user=$3
  shift 3
  _unshare="unshare --mount --propagation private --fork"
  [ "$_net" = loopback ] && _unshare="$_unshare --net"
  $_unshare sh -c '
    set -e
    root=$1 user=$2
    [ "$3" = loopback ] && ip link set lo up
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    if [ "$user" = root ]; then
      exec chroot "$root" sh -c "$4"
    fi
    exec chroot --userspec="$user:$user" "$root" env -i HOME="/home/$user" PATH=/usr/bin:/bin sh -c "$4"
  ' in_root "$_root" "$_user" "$_net" "$*"
}

# remove_root WORK: removes WORK, unless something is still mounted below it.
remove_root() {
  if grep -q " $1/" /proc/mounts; then
    echo "$(basename "$0"): $1 still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$1"
  fi
}
