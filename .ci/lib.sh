# Sourced by .ci/run and tools/release: what both read of the tree and of
# the machine. Each function works on the tree it is given.

# quillory_version TREE: the one version, as CMakeLists.txt has it.
quillory_version() {
  local version
  version=$(sed -n 's/^project(quillory VERSION \([0-9.]*\) .*/\1/p' "$1/CMakeLists.txt")
  [ -n "$version" ] || { echo "no version in $1/CMakeLists.txt" >&2; return 1; }
  echo "$version"
}

# build_jobs: as many compilers as cores, and about a gigabyte of free
# memory each.
build_jobs() {
  local jobs memory_jobs
  jobs=$(nproc)
  memory_jobs=$(( $(awk '/^MemAvailable:/ {print $2}' /proc/meminfo) / 1048576 ))
  [ "$memory_jobs" -lt "$jobs" ] && jobs=$memory_jobs
  [ "$jobs" -ge 1 ] || jobs=1
  echo "$jobs"
}

# host_names TREE: the hosts of TREE's .ci/hosts, in its order.
host_names() {
  awk '$1 !~ /^#/ && NF > 0 {print $1}' "$1/.ci/hosts"
}

# read_host TREE NAME: the fields of NAME's line of TREE's .ci/hosts, as
# host_toolchain, host_files, host_suite, host_wine, host_windows,
# host_packages and the array host_emulator (empty: natively). See the
# table's own header for what each holds.
read_host() {
  local line name rest
  line=$(awk -v name="$2" '$1 == name' "$1/.ci/hosts")
  [ -n "$line" ] || { echo "no host $2 in $1/.ci/hosts" >&2; return 1; }
  read -r name host_toolchain host_files host_suite host_wine host_windows host_packages rest <<< "$line"
  read -r -a host_emulator <<< "${rest:-}"
}

# host_processor TREE TOOLCHAIN: the processor a host's programs are for,
# as `uname -m` names it there: the toolchain file's CMAKE_SYSTEM_PROCESSOR,
# or this machine's own for - (its own compiler).
host_processor() {
  if [ "$2" = - ]; then
    uname -m
  else
    sed -n 's/^set(CMAKE_SYSTEM_PROCESSOR \(.*\))$/\1/p' "$1/$2"
  fi
}
