# Sourced by .ci/run: the comparisons of a host's runs with the native
# ones. They use .ci/run's $scratch and the native build in build/.

# compare_boards LABEL MODE PROGRAMS_DIR [EMULATOR...]: runs the boards with
# PROGRAMS_DIR's quillory behind EMULATOR and with the native one. MODE is
# exact (qemu, a static build) or wine.
compare_boards() {
  local label=$1 mode=$2 programs=$3
  shift 3
  local exe="" dir="$scratch/boards-$label"
  [ "$mode" = wine ] && exe=.exe
  mkdir -p "$dir"
  "$@" "$programs/quillory-make-board$exe" --seed 5 40 "$dir/sample-users.dat"
  cmp "$dir/sample-users.dat" sample/BBS/MWORK/USERS.DAT
  local board seed style names status
  for board in "sample" "1 --extremes full" "2 plain alias" "3 --extremes full" "4 plain alias" "5 --extremes alias"; do
    read -r seed style names <<< "$board"
    mkdir -p "$dir/native-$seed"
    if [ "$seed" = sample ]; then
      cp -r sample/. "$dir/native-$seed"
      rm -f "$dir/native-$seed/TOP15.BBS"
    else
      mkdir -p "$dir/native-$seed/BBS/MWORK"
      flags=(--seed "$seed")
      [ "$style" = --extremes ] && flags+=(--extremes)
      build/quillory-make-board "${flags[@]}" $((seed * 700)) "$dir/native-$seed/BBS/MWORK/USERS.DAT"
      printf 'BBS\r\nTOP15.BBS\r\n%s\r\n@X09\r\n@X0E\r\n@X0B\r\n@X0F\r\nEXCLUDE Sysop\r\n' "$names" \
        > "$dir/native-$seed/QUILLORY.CFG"
    fi
    compare_run "$dir" "$seed" "$label" "$mode" "$programs/quillory$exe" "$@"
  done
  echo "$label: the sample board and five generated boards as natively; the generator makes the sample board"
}

# compare_run DIR BOARD LABEL MODE PROGRAM [EMULATOR...]: DIR/native-BOARD,
# copied to DIR/host-BOARD, run natively and with PROGRAM: the same exit
# status, output, standard error and bulletin.
compare_run() {
  local dir=$1 board=$2 label=$3 mode=$4 program=$5 status
  shift 5
  cp -r --sparse=always "$dir/native-$board" "$dir/host-$board"
  status=0
  (cd "$dir/native-$board" && "$OLDPWD/build/quillory" > ../native-$board.out 2> ../native-$board.err) || status=$?
  echo "$status" > "$dir/native-$board.status"
  status=0
  (cd "$dir/host-$board" && "$@" "$OLDPWD/$program" > ../host-$board.out 2> ../host-$board.err) || status=$?
  echo "$status" > "$dir/host-$board.status"
  cmp "$dir/native-$board.status" "$dir/host-$board.status" ||
    { echo "board $board: exit status $(< "$dir/native-$board.status") natively, $status on $label"; return 1; }
  if [ "$mode" = wine ]; then
    cmp <(tr -d '\r' < "$dir/native-$board.out") <(tr -d '\r' < "$dir/host-$board.out")
    cmp "$dir/native-$board.err" <(without_wine_prefix "$dir/host-$board" < "$dir/host-$board.err") ||
      { echo "board $board: standard error differs on $label"; return 1; }
  else
    cmp "$dir/native-$board.out" "$dir/host-$board.out"
    cmp "$dir/native-$board.err" "$dir/host-$board.err"
  fi
  if [ -f "$dir/native-$board/TOP15.BBS" ] || [ -f "$dir/host-$board/TOP15.BBS" ]; then
    cmp "$dir/native-$board/TOP15.BBS" "$dir/host-$board/TOP15.BBS"
  fi
}

# compare_big_boards LABEL PROGRAM [EMULATOR...]: sparse user files with
# records past 2 GiB and past 4 GiB, where an offset cut to 32 bits would
# read the first record again, run with PROGRAM and natively.
compare_big_boards() {
  local label=$1 program=$2
  shift 2
  local dir="$scratch/big-boards-$label" gib=$((1 << 30)) board name size placements placement first offset count
  mkdir -p "$dir"
  build/quillory-make-board --seed 9 6 "$dir/records.dat"
  # NAME SIZE then FIRST_RECORD:OFFSET:RECORDS for each run of records.
  for board in "past-2-GiB $((2 * gib + 2048)) 0:0:1 1:$((2 * gib)):2" \
      "past-4-GiB $((4 * gib + (2 << 20))) 0:0:1 3:$((4 * gib - 1024)):1 4:$((4 * gib)):1 5:$((4 * gib + (1 << 20) + 3 * 1024)):1"; do
    read -r name size placements <<< "$board"
    mkdir -p "$dir/native-$name/BBS/MWORK"
    truncate -s "$size" "$dir/native-$name/BBS/MWORK/USERS.DAT"
    for placement in $placements; do
      IFS=: read -r first offset count <<< "$placement"
      dd if="$dir/records.dat" of="$dir/native-$name/BBS/MWORK/USERS.DAT" bs=1024 skip="$first" \
        seek=$((offset / 1024)) count="$count" conv=notrunc status=none
    done
    printf 'BBS\r\nTOP15.BBS\r\nalias\r\n@X09\r\n@X0E\r\n@X0B\r\n@X0F\r\n' > "$dir/native-$name/QUILLORY.CFG"
    compare_run "$dir" "$name" "$label" exact "$program" "$@"
    rm -rf "$dir/native-$name" "$dir/host-$name"
  done
  echo "$label: the boards past 2 and 4 GiB as natively"
}

# without_wine_prefix DIR: standard error of a Windows program run in DIR as
# a program run there natively gives it: CR LF as LF, and the board's
# folder (Z:\...\DIR\) taken out of the paths, whose backslashes become slashes.
without_wine_prefix() {
  local windows_dir="Z:${1//\//\\}\\"
  tr -d '\r' | WINDOWS_DIR=$windows_dir perl -pe 's{\Q$ENV{WINDOWS_DIR}\E(\S+)}{(my $p = $1) =~ tr{\\}{/}; $p}ge'
}
