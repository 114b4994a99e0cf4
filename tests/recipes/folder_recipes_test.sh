#!/usr/bin/env bash
# The recipes of README.md's "A folder of maps", run as the README shows
# them: every indented block of that section is one. Each shell recipe
# runs, with the built tool as `tarvik` on the PATH, in a folder of maps that
# has everything a real folder can hold (converted maps and maps in every
# letter case, a blank, a leading -, a non-ASCII name, a name that starts
# with a dot, a symbolic link to a map, one to nothing and one to a
# directory, a directory named x.mp, a map that fails), in one where every
# map converts and in an empty one. Every recipe must treat each of them
# alike: converted maps, links to nothing and directories skipped, the rest
# converted. (convert-all.cmd, the Windows recipe, runs under Wine on the
# same kinds of name: tests/wine/convert_all_test.sh.)
# Usage: folder_recipes_test.sh TARVIK README.md
set -euo pipefail
tool=$(realpath "$1")
readme=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The blocks, each into a file of its own: recipe.1, recipe.2, ...
awk -v dir="$work" '
  /^#+ / { section = ($0 ~ /^#+ A folder of maps$/); next }
  !section { next }
  /^    / || (inBlock && /^$/) {
    if (!inBlock) { n++; inBlock = 1; blanks = "" }
    if ($0 == "") { blanks = blanks "\n"; next }
    printf "%s%s\n", blanks, substr($0, 5) > (dir "/recipe." n)
    blanks = ""
    next
  }
  { inBlock = 0 }
  END { print n > (dir "/count") }' "$readme"
count=$(cat "$work/count")

mkdir "$work/bin"
ln -s "$tool" "$work/bin/tarvik"
map=$'[POI]\nType=0xF000\n[END]\n'
converted=$'[POI]\r\nType=0x6800\r\n[END]\r\n'

# The maps that every recipe converts in a folder that is not empty: these
# files, and link.mp, a symbolic link to roads.mp.
files=(roads.mp "with space.mp" -c.lead.mp łódź.mp UPPER.MP Mixed.Mp .hidden.mp)
maps=("${files[@]}" link.mp)

# make_folder KIND DIR: "mixed", "good" or "empty".
make_folder() {
  mkdir -p "$2"
  [ "$1" = empty ] && return
  for name in "${files[@]}"; do printf '%s' "$map" >"$2/$name"; done
  printf 'an earlier conversion\r\n' >"$2/roads.mp.vorn.mp"
  printf 'an earlier conversion\r\n' >"$2/OLD.MP.VORN.MP"
  printf 'an earlier conversion\r\n' >"$2/old.Mp.Vorn.Mp"
  mkdir "$2/x.mp"
  ln -s roads.mp "$2/link.mp"
  ln -s nothing.mp "$2/gone.mp"
  ln -s x.mp "$2/folder.mp"
  [ "$1" = good ] && return
  printf '%s' "$map" >"$2/bad.mp"
  mkdir "$2/bad.mp.vorn.mp"  # its output cannot be created
}

shell_recipes=0
for i in $(seq 1 "$count"); do
  recipe=$work/recipe.$i
  shell_recipes=$((shell_recipes + 1))
  for kind in mixed good empty; do
    dir=$work/run.$i.$kind
    make_folder "$kind" "$dir"
    before=$(cd "$dir" && find . | sort)
    set +e
    # Without a terminal, so that even a recipe that forgot setsid cannot
    # hold the test up at a key wait.
    output=$(cd "$dir" && PATH="$work/bin:$PATH" setsid -w bash "$recipe" 2>&1 </dev/null)
    status=$?
    set -e
    name="recipe $i, $kind folder"
    case $kind in
      mixed)
        [ "$status" -ne 0 ] || fail "$name: exit status 0 although bad.mp failed"
        [ "$output" = "failed: ./bad.mp" ] || fail "$name: printed '$output', not 'failed: ./bad.mp'"
        ;;
      *)
        [ "$status" -eq 0 ] || fail "$name: exit status $status"
        [ -z "$output" ] || fail "$name: printed '$output'"
        ;;
    esac
    if [ "$kind" = empty ]; then
      [ -z "$(ls -A "$dir")" ] || fail "$name: left $(ls -A "$dir")"
      continue
    fi
    for name_mp in "${maps[@]}"; do
      printf '%s' "$converted" | cmp -s - "$dir/$name_mp.vorn.mp" ||
        fail "$name: $name_mp.vorn.mp is not its map converted"
    done
    after=$(cd "$dir" && find . | sort)
    new=$(comm -13 <(echo "$before") <(echo "$after"))
    expected=$(printf './%s.vorn.mp\n' "${maps[@]}" | sort)
    expected=$(comm -13 <(echo "$before") <(echo "$expected"))
    [ "$new" = "$expected" ] || fail "$name: made '$new', not '$expected'"
  done
done
[ "$shell_recipes" -ge 2 ] || fail "README.md shows $shell_recipes shell recipes, not the loop and xargs"
echo "$shell_recipes shell recipes run on three folders; $failures failures"
[ "$failures" -eq 0 ]
