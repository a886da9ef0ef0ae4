#!/usr/bin/env bash
# Times the tool against a bare read of the same bytes, in one run on one
# machine, and prints the ratios.
#
#   bench/run.sh [WORKDIR]
#
# WORKDIR (default $TONVIA_BENCH_DIR, else /tmp/tonvia-bench) receives the
# generated workloads, about 510 MiB, and must lie outside the repository.
# The build goes to $TONVIA_BENCH_BUILD (default build-bench in the
# repository), in Release. TONVIA_BENCH_MICRO=1 also runs the
# micro-benchmarks. The instructions per event on the dense file are counted
# with valgrind's callgrind where valgrind is installed
# (TONVIA_BENCH_CALLGRIND=0 leaves them out). TONVIA_BENCH_JOBS (default
# "2 4 8" and the number of cores) lists the N of the collection's timings
# with N jobs and with xargs -P N. The
# script installs nothing: a missing tool is reported with the package that
# holds it.
#
# The yardsticks: the bare read (tonvia_baseline, tonvia_bareread --bytes)
# reads the bytes in 8192-byte blocks and adds them up, a sum the compiler
# vectorises, so it costs what reading them costs; the tight decoder
# (tonvia_mindecode) decodes every event in one pass without callbacks, the
# floor of any reader that lists a file. Every ratio of the tool is printed
# against both. Beside the timings of N jobs the script prints what the
# machine itself gives for N at once: N copies of the tight decoder run side
# by side against one copy.
# The corpus of real files is taken from $TONVIA_BENCH_CORPUS (default
# ../shared/corpus beside the repository) when it is there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-${TONVIA_BENCH_DIR:-/tmp/tonvia-bench}}")
build=$(realpath -m "${TONVIA_BENCH_BUILD:-$root/build-bench}")
micro=${TONVIA_BENCH_MICRO:-0}
# Disk space of the workloads: 4 + 40 + 400 MiB of large files, 4 + 40 MiB
# of dense ones, 2000 small ones of a few KiB, the results; rounded up. The
# collection (the corpus eight times) adds eight times the corpus.
needmib=510
corpus=${TONVIA_BENCH_CORPUS:-$root/../shared/corpus}
corpusmib=0
[ -d "$corpus" ] && corpusmib=$(du -sm "$corpus" | awk '{ print $1 + 1 }')
needmib=$((needmib + 8 * corpusmib))

echo "run.sh creates:"
echo "  $work/big4.mid, big40.mid, big400.mid (4, 40 and 400 MiB),"
echo "  $work/dense4.mid, dense40.mid (4 and 40 MiB),"
echo "  $work/tracks16000.mid, tempos100000.mid (2 and 1 MiB),"
echo "  $work/small/ (2000 small files) and $work/results/ (timings),"
echo "  $work/collection/ (the corpus copied eight times, when the corpus is there):"
echo "  about $needmib MiB on disk in all; earlier files of these names are replaced"
echo "  $build: a Release build of the tool and the benchmarks"
echo "and installs nothing."

case "$work/" in
  "$root"/*) echo "run.sh: the workload folder must lie outside the repository" >&2; exit 2 ;;
esac

# Tools, each with the package that holds it: hyperfine for the timings,
# GNU time for the peak resident memory.
missing=()
command -v cmake >/dev/null || missing+=("cmake (package cmake)")
command -v hyperfine >/dev/null || missing+=("hyperfine (package hyperfine)")
[ -x /usr/bin/time ] || missing+=("/usr/bin/time (package time)")
command -v awk >/dev/null || missing+=("awk (package gawk)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "run.sh: missing, please install:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
mkdir -p "$work"
# Workloads of an earlier run are replaced, so their space counts as free.
# (du fails on a fresh folder, where none of them exists yet.)
oldmib=$({ du -smc "$work"/big*.mid "$work"/dense*.mid "$work/small" "$work/collection" 2>/dev/null || true; } |
         awk 'END { print $1 + 0 }')
availmib=$(df -Pk "$work" | awk -v old="$oldmib" 'NR == 2 { print int($4 / 1024) + old }')
if [ "${availmib:-0}" -lt "$needmib" ]; then
  echo "run.sh: $work has $availmib MiB free, the workloads need about $needmib MiB" >&2
  exit 1
fi

echo "== build (Release) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTONVIA_BENCH=ON \
  -DTONVIA_BUILD_TESTS=OFF -DTONVIA_BUILD_EXAMPLES=OFF >/dev/null
targets=(quavlist tonvia_benchgen tonvia_baseline tonvia_mindecode tonvia_bareread)
if [ "$micro" = 1 ]; then
  if grep -q '^benchmark_DIR:PATH=.*NOTFOUND' "$build/CMakeCache.txt"; then
    echo "run.sh: TONVIA_BENCH_MICRO=1 needs Google Benchmark (package libbenchmark-dev)" >&2
    exit 1
  fi
  targets+=(tonvia_microbench)
fi
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >/dev/null
quavlist=$build/quavlist
baseline=$build/bench/tonvia_baseline
mindecode=$build/bench/tonvia_mindecode
bareread=$build/bench/tonvia_bareread

echo "== workloads in $work"
for size in 4 40 400; do
  "$build/bench/tonvia_benchgen" big "$work/big$size.mid" "$size"
done
# The dense file: about 3 bytes an event, running status throughout. The
# minimal decoder must count the events the library's reader counts.
for size in 4 40; do
  events=$("$build/bench/tonvia_benchgen" dense "$work/dense$size.mid" "$size" |
           sed -n 's/.*: \([0-9]*\) events$/\1/p')
  decoded=$("$mindecode" "$work/dense$size.mid" | sed -n 's/.*: \([0-9]*\) events,.*/\1/p')
  if [ -z "$events" ] || [ "$events" != "$decoded" ]; then
    echo "run.sh: dense$size.mid: the reader counts ${events:-?} events, the minimal decoder ${decoded:-?}" >&2
    exit 1
  fi
  echo "dense$size.mid: $events events, $(awk -v b="$(stat -c %s "$work/dense$size.mid")" -v e="$events" 'BEGIN { printf "%.2f", b / e }') bytes an event"
done
densevents=$events
rm -rf "$work/small"
mkdir -p "$work/small"
"$build/bench/tonvia_benchgen" small "$work/small" 2000

# The collection: the corpus of real files copied eight times, a folder per
# copy, so that a collection of thousands of files is timed as it is found
# on disk. Left out without the corpus.
collection=$work/collection
havecollection=0
buildcollection() {
  rm -rf "$collection"
  [ -d "$corpus" ] || return 0
  mkdir -p "$collection"
  local copy
  for copy in 1 2 3 4 5 6 7 8; do cp -R "$corpus" "$collection/copy$copy"; done
  havecollection=1
  collectionfiles=$(find "$collection" -type f \( -iname '*.mid' -o -iname '*.midi' -o \
    -iname '*.kar' -o -iname '*.rmi' -o -iname '*.smf' \) | wc -l)
  echo "collection: $collectionfiles files, $(du -sm "$collection" | awk '{ print $1 }') MiB"
}
buildcollection

# The tool must read every workload without a message: errors go to
# standard output, warnings to standard error.
for name in big4 big40 big400 dense4 dense40; do
  if "$quavlist" -verbose "$work/$name.mid" 2>&1 >/dev/null | grep -q . ||
     "$quavlist" -verbose "$work/$name.mid" 2>/dev/null | grep -q '^error:'; then
    echo "run.sh: quavlist reports problems in $name.mid" >&2
    exit 1
  fi
done

csv=$work/results
mkdir -p "$csv"
# Median seconds of row $2 (1 = first command) of a hyperfine CSV file; the
# median rather than the mean, since other work on the machine only ever
# adds to a run's time.
median() { awk -F, -v row="$2" 'NR == row + 1 { print $4 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }

echo "== big file (40 MiB): quavlist -verbose against the bare read"
hyperfine -N --warmup 2 --runs 20 --export-csv "$csv/big.csv" \
  "$quavlist -verbose $work/big40.mid" "$baseline $work/big40.mid"

echo "== dense file (40 MiB, 3 bytes an event): quavlist -verbose, the minimal decoder, the bare read"
hyperfine -N --warmup 2 --runs 20 --export-csv "$csv/dense.csv" \
  "$quavlist -verbose $work/dense40.mid" "$mindecode $work/dense40.mid" "$baseline $work/dense40.mid"

echo "== 2000 small files: one process per file, for both"
smalldir=$work/small
hyperfine --warmup 1 --runs 10 --export-csv "$csv/small.csv" \
  "for f in $smalldir/*.mid; do $quavlist -verbose \"\$f\"; done" \
  "for f in $smalldir/*.mid; do $baseline \"\$f\"; done"

echo "== cost against size"
hyperfine -N --warmup 1 --min-runs 10 --export-csv "$csv/size.csv" \
  "$quavlist -verbose $work/big4.mid" "$quavlist -verbose $work/big40.mid" \
  "$quavlist -verbose $work/big400.mid" "$baseline $work/big400.mid"

# Collections: --json reads every file in one process, here with one job,
# so that it is set against reads on one thread. The bare read of the
# same files in one process: the library's reader with empty callbacks (the
# yardstick), the bytes alone (fread and checksum, as the baseline), and
# both reads with empty callbacks, track by track and merged in time order:
# what --json reads of a file whose length in time the first read does not
# give (most files need only the first).
echo "== 2000 small files in one process: quavlist --json against the bare read"
hyperfine -N --warmup 2 --runs 10 --export-csv "$csv/jsonsmall.csv" \
  "$quavlist --json --jobs 1 $smalldir" "$bareread --reader $smalldir" "$bareread --bytes $smalldir" \
  "$bareread --twice $smalldir"

echo "== 2000 small files: --json in one process against one quavlist --json per file"
hyperfine --warmup 1 --runs 5 --export-csv "$csv/jsonloop.csv" \
  "$quavlist --json --jobs 1 $smalldir >/dev/null" \
  "for f in $smalldir/*.mid; do $quavlist --json \"\$f\"; done >/dev/null"

havecorpus=0
if [ -d "$corpus" ]; then
  havecorpus=1
  corpus=$(cd "$corpus" && pwd)
  # The corpus holds damaged files: --json then ends with status 2.
  echo "== corpus in one process: quavlist --json against the bare read"
  hyperfine -N -i --warmup 2 --runs 10 --export-csv "$csv/jsoncorpus.csv" \
    "$quavlist --json --jobs 1 $corpus" "$bareread --reader $corpus" "$bareread --bytes $corpus" \
    "$bareread --twice $corpus"
  echo "== corpus: --json in one process against one quavlist --json per file"
  hyperfine -i --warmup 1 --runs 3 --export-csv "$csv/jsoncorpusloop.csv" \
    "$quavlist --json --jobs 1 $corpus >/dev/null" \
    "find $corpus -type f \\( -iname '*.mid' -o -iname '*.midi' -o -iname '*.kar' -o -iname '*.rmi' -o -iname '*.smf' \\) -print0 | xargs -0 -n1 $quavlist --json >/dev/null"
else
  echo "== no corpus at $corpus: its timings are left out"
fi

# Shapes that once took seconds for a megabyte: 16000 tracks merged in
# time order (--json), and 8000 later tracks that follow a first track of
# 100000 tempo changes. Their time per MiB against the dense file's, for the
# report, the -verbose report and --json alike (target 3): three rows a
# file, in that order.
echo "== pathological shapes: time per MiB against the dense file's"
"$build/bench/tonvia_benchgen" tracks "$work/tracks16000.mid" 16000
"$build/bench/tonvia_benchgen" tempos "$work/tempos100000.mid" 100000
shapes=(dense4 tracks16000 tempos100000)
shapecommands=()
for name in "${shapes[@]}"; do
  shapecommands+=("$quavlist $work/$name.mid" "$quavlist -verbose $work/$name.mid"
                  "$quavlist --json --jobs 1 $work/$name.mid")
done
hyperfine -N --warmup 2 --runs 10 --export-csv "$csv/shapes.csv" "${shapecommands[@]}"

echo "== peak resident memory [KiB]"
rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
rssq40=$(rss "$quavlist" -verbose "$work/big40.mid")
rssq400=$(rss "$quavlist" -verbose "$work/big400.mid")
rssb40=$(rss "$baseline" "$work/big40.mid")
rssb400=$(rss "$baseline" "$work/big400.mid")
rssqdense=$(rss "$quavlist" -verbose "$work/dense40.mid")

# The collection with one job and with N jobs: quavlist --json against the
# bare read of the same files in one process (the bytes added up) and the
# tight decoder over them (through xargs, in as few processes as the
# argument list allows), and each N against sharding the same list by hand
# with xargs -P N, all in one run. --jobs is timed where the tool has it.
jobcounts=${TONVIA_BENCH_JOBS:-"2 4 8 $(nproc 2>/dev/null || echo 2)"}
havejobs=0
collectiontimings() {
  [ "$havecollection" = 1 ] || return 0
  if "$quavlist" --json --jobs 1 "$work/dense4.mid" >/dev/null 2>&1; then havejobs=1; fi
  collectionlist=$work/results/collection.list
  find "$collection" -type f \( -iname '*.mid' -o -iname '*.midi' -o -iname '*.kar' -o \
    -iname '*.rmi' -o -iname '*.smf' \) -print0 | sort -z >"$collectionlist"
  # One job; each shard of xargs is one job too, or it would take a thread
  # per core of its own.
  local single=""
  [ "$havejobs" = 1 ] && single=" --jobs 1"
  local one="$quavlist --json$single $collection"
  # hyperfine sends the output to /dev/null; xargs takes the list with -a,
  # so that no shell stands between.
  local commands=("$one" "$bareread --bytes $collection" "xargs -0 -a $collectionlist $mindecode")
  local n
  for n in $jobcounts; do
    commands+=("xargs -0 -a $collectionlist -P $n -n 200 $quavlist --json$single")
    [ "$havejobs" = 1 ] && commands+=("$quavlist --json --jobs $n $collection")
  done
  echo "== collection ($collectionfiles files): --json, one job and N = $jobcounts, against the bare read, the tight decoder and xargs -P N"
  # The corpus holds damaged files: --json then ends with status 2.
  hyperfine -N -i --warmup 1 --runs 5 --export-csv "$csv/collection.csv" "${commands[@]}"
  # (The damaged files make the status 2, which is not a failure here.)
  rssjson1=$(rss $one || true)
  rssjsonn=""
  if [ "$havejobs" = 1 ]; then
    for n in $jobcounts; do
      rssjsonn+="${rssjsonn:+, }--jobs $n $(rss "$quavlist" --json --jobs "$n" "$collection" || true) KiB"
    done
  fi
  return 0
}
collectiontimings

# What the machine itself gives for N at once: N copies of the tight decoder
# over the dense file, each in a process of its own, against one copy. On a
# machine whose cores slow down as more of them run (a shared host, a clock
# that drops under load) this is below N, and it is the most that N jobs of
# any reader can reach there.
ceilingtimings() {
  [ "$havecollection" = 1 ] || return 0
  local commands=() n k list
  for n in 1 $jobcounts; do
    list=$csv/copies$n.list
    : >"$list"
    for ((k = 0; k < n; ++k)); do printf '%s\0' "$work/dense40.mid" >>"$list"; done
    commands+=("xargs -0 -a $list -P $n -n 1 $mindecode")
  done
  echo "== the machine: N copies of the tight decoder at once, N = 1 $jobcounts"
  hyperfine -N --warmup 1 --runs 5 --export-csv "$csv/ceiling.csv" "${commands[@]}"
}
ceilingtimings


perevent=""
irq=""
shapeirs=()
if [ "${TONVIA_BENCH_CALLGRIND:-1}" = 1 ] && ! command -v valgrind >/dev/null; then
  echo "== no valgrind (package valgrind): the instructions per event are left out"
elif [ "${TONVIA_BENCH_CALLGRIND:-1}" = 1 ]; then
  echo "== instructions per event on dense4.mid (callgrind)"
  irs() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
  }
  events4=$("$mindecode" "$work/dense4.mid" | sed -n 's/.*: \([0-9]*\) events,.*/\1/p')
  irq=$(irs "$quavlist" -verbose "$work/dense4.mid")
  irm=$(irs "$mindecode" "$work/dense4.mid")
  irb=$(irs "$baseline" "$work/dense4.mid")
  perevent=$(awk -v q="$irq" -v m="$irm" -v b="$irb" -v e="$events4" \
    'BEGIN { printf "quavlist %.1f (target 50), tight decoder %.1f, bare read %.1f", q / e, m / e, b / e }')
  # The shapes' instructions per MiB against the dense file's, for the
  # report, the -verbose report and --json (one job, so that no thread start
  # is counted): repeatable where the times are not.
  echo "== instructions per MiB of the pathological shapes (callgrind)"
  jobsone=()
  "$quavlist" --json --jobs 1 "$work/dense4.mid" >/dev/null 2>&1 && jobsone=(--jobs 1)
  shapeirs=()
  for name in "${shapes[@]}"; do
    shapeirs+=("$(irs "$quavlist" "$work/$name.mid") $(irs "$quavlist" -verbose "$work/$name.mid") $(irs "$quavlist" --json "${jobsone[@]}" "$work/$name.mid")")
  done
fi

if [ "$micro" = 1 ]; then
  echo "== micro-benchmarks"
  "$build/bench/tonvia_microbench"
fi

bigq=$(median "$csv/big.csv" 1); bigb=$(median "$csv/big.csv" 2)
denseq=$(median "$csv/dense.csv" 1); densem=$(median "$csv/dense.csv" 2)
denseb=$(median "$csv/dense.csv" 3)
smallq=$(median "$csv/small.csv" 1); smallb=$(median "$csv/small.csv" 2)
s4=$(median "$csv/size.csv" 1); s40=$(median "$csv/size.csv" 2); s400=$(median "$csv/size.csv" 3)
b400=$(median "$csv/size.csv" 4)
mib() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.2f", b / 1048576 }'; }
m4=$(mib "$work/big4.mid"); m40=$(mib "$work/big40.mid"); m400=$(mib "$work/big400.mid")
permib() { awk -v s="$1" -v m="$2" 'BEGIN { printf "%.2f ms/MiB", s * 1000 / m }'; }

echo
echo "== summary"
echo "big file, $m40 MiB:      quavlist $(ms "$bigq"), baseline $(ms "$bigb"): ratio $(ratio "$bigq" "$bigb") (target 5)"
echo "dense file, $(mib "$work/dense40.mid") MiB, $densevents events: quavlist -verbose $(ms "$denseq"), tight decoder $(ms "$densem"), bare read (sum) $(ms "$denseb")"
echo "      quavlist / bare read $(ratio "$denseq" "$denseb") (target 3.5), quavlist / tight decoder $(ratio "$denseq" "$densem"), tight decoder / bare read $(ratio "$densem" "$denseb")"
[ -n "$perevent" ] && echo "      instructions per event: $perevent"
echo "      peak RSS: quavlist $rssqdense KiB (target 4096)"
echo "2000 small files:       quavlist $(ms "$smallq"), baseline $(ms "$smallb"): ratio $(ratio "$smallq" "$smallb") (target 1.2)"
echo "cost: $m4 MiB $(permib "$s4" "$m4"), $m40 MiB $(permib "$s40" "$m40"), $m400 MiB $(permib "$s400" "$m400")"
echo "      400 to 40 MiB: $(ratio "$s400" "$s40") for $(ratio "$m400" "$m40") times the bytes; baseline at 400 MiB: ratio $(ratio "$s400" "$b400")"
# One line per collection: --json against the bare read, the bytes and the
# two bare reads, and against one process per file.
jsonsummary() {
  local what=$1 one=$2 loop=$3
  local j r b t l1 l2
  j=$(median "$one" 1); r=$(median "$one" 2); b=$(median "$one" 3); t=$(median "$one" 4)
  l1=$(median "$loop" 1); l2=$(median "$loop" 2)
  echo "--json, $what: $(ms "$j"); bare read $(ms "$r"): ratio $(ratio "$j" "$r") (target 2)"
  echo "      bytes alone $(ms "$b"): ratio $(ratio "$j" "$b"); its two bare reads $(ms "$t"): ratio $(ratio "$j" "$t")"
  echo "      one quavlist --json per file: $(ms "$l2"), $(ratio "$l2" "$l1") times the one process"
}
jsonsummary "2000 small files" "$csv/jsonsmall.csv" "$csv/jsonloop.csv"
[ "$havecorpus" = 1 ] && jsonsummary "corpus" "$csv/jsoncorpus.csv" "$csv/jsoncorpusloop.csv"
# One line per shape and way of reading: ms/MiB of the report, the -verbose
# report and --json, each against the dense file's read the same way; and
# the instructions per MiB of each where callgrind counted them.
shapesummary() {
  local what=$1 index=$2 file m md column way t d
  file=$work/${shapes[$index]}.mid
  m=$(mib "$file")
  md=$(mib "$work/dense4.mid")
  echo "$what, $m MiB:"
  for column in 1 2 3; do
    case $column in 1) way="report  " ;; 2) way="-verbose" ;; 3) way="--json  " ;; esac
    t=$(median "$csv/shapes.csv" $((3 * index + column)))
    d=$(median "$csv/shapes.csv" "$column")
    echo "      $way $(permib "$t" "$m"), dense $(permib "$d" "$md"): $(awk -v a="$t" -v m="$m" -v d="$d" -v n="$md" 'BEGIN { printf "%.2f", (a / m) / (d / n) }') times the dense file's (target 3)"
  done
  if [ ${#shapeirs[@]} -gt 0 ]; then
    local own dense
    read -r -a own <<<"${shapeirs[$index]}"
    read -r -a dense <<<"${shapeirs[0]}"
    for column in 0 1 2; do
      case $column in 0) way="report  " ;; 1) way="-verbose" ;; 2) way="--json  " ;; esac
      echo "      $way $(awk -v i="${own[$column]}" -v m="$m" -v d="${dense[$column]}" -v n="$md" 'BEGIN { printf "%.1f M instructions/MiB, dense %.1f: %.2f times", i / m / 1e6, d / n / 1e6, (i / m) / (d / n) }')"
    done
  fi
}
shapesummary "16000 tracks" 1
shapesummary "100000 tempo changes, 8000 tracks" 2
echo "peak RSS: quavlist $rssq40 KiB at 40 MiB, $rssq400 KiB at 400 MiB, $rssqdense KiB dense; baseline $rssb40 KiB, $rssb400 KiB (target 4096)"
# The collection: one job against the bare read (target 3) and the tight
# decoder; N jobs against one job (target 0.6 N) and against xargs -P N
# (target above 1).
collectionsummary() {
  [ "$havecollection" = 1 ] || return 0
  local c=$csv/collection.csv
  local j1 b m x jn n ceil row=4 crow=2
  j1=$(median "$c" 1); b=$(median "$c" 2); m=$(median "$c" 3)
  echo "collection, $collectionfiles files: quavlist --json --jobs 1 $(ms "$j1"), bare read (sum) $(ms "$b"), tight decoder $(ms "$m")"
  echo "      one job / bare read $(ratio "$j1" "$b") (target 3), one job / tight decoder $(ratio "$j1" "$m")"
  for n in $jobcounts; do
    x=$(median "$c" "$row"); row=$((row + 1))
    ceil=$(awk -v n="$n" -v one="$(median "$csv/ceiling.csv" 1)" -v t="$(median "$csv/ceiling.csv" "$crow")" \
      'BEGIN { printf "%.1f", n * one / t }')
    crow=$((crow + 1))
    echo "      the machine at $n: $n copies of the tight decoder at once do $ceil times the work of one in the same time"
    if [ "$havejobs" = 1 ]; then
      jn=$(median "$c" "$row"); row=$((row + 1))
      echo "      --jobs $n: $(ms "$jn"), $(ratio "$j1" "$jn") times as fast as one job (target $(awk -v n="$n" 'BEGIN { printf "%.1f", 0.6 * n }')); xargs -P $n -n 200 (one job each) $(ms "$x"): --jobs $n $(ratio "$x" "$jn") times as fast (target above 1); --jobs $n / bare read $(ratio "$jn" "$b")"
    else
      echo "      xargs -0 -P $n -n 200 quavlist --json: $(ms "$x"), $(ratio "$j1" "$x") times as fast as one process; the tool has no --jobs"
    fi
  done
  echo "      peak RSS: one job $rssjson1 KiB${rssjsonn:+, $rssjsonn}"
}
collectionsummary
