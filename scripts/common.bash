# What scripts/test and scripts/run share: installing packages, configuring and building a preset.
# Everything said while setting up goes to the standard error; a step with nothing to do says
# nothing.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${KORVEL_JOBS:-4}

say() { echo "korvel: $*" >&2; }

# The packages of the named groups of scripts/packages.
packages_of() {
  local group list
  for group in "$@"; do
    list=$(awk -v group="$group" '$1 == group { $1 = ""; print }' "$root/scripts/packages")
    [[ -n $list ]] || { say "no package group '$group' in scripts/packages"; return 1; }
    echo $list
  done
}

# Installs whatever packages of the named groups are missing, with sudo when not root.
need_packages() {
  local wanted missing=() package
  wanted=$(packages_of "$@") || return 1
  if ! command -v dpkg-query >/dev/null; then
    say "this is not Debian, so nothing is installed; the build needs: $wanted"
    return 0
  fi
  for package in $wanted; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0

  local sudo=()
  if ((EUID != 0)); then
    if ! command -v sudo >/dev/null || ! { sudo -n true 2>/dev/null || [[ -t 0 ]]; }; then
      say "please install, as root: apt-get install ${missing[*]}"
      return 1
    fi
    sudo=(sudo)
  fi
  say "installing ${missing[*]}"
  local log
  log=$(mktemp)
  if ! { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1 </dev/null; then
    cat "$log" >&2
    rm -f "$log"
    say "could not install; please install, as root: apt-get install ${missing[*]}"
    return 1
  fi
  rm -f "$log"
}

# Runs a command with its output held back, and shows the output only when it fails.
quietly() {
  local log status
  log=$(mktemp)
  "$@" >"$log" 2>&1
  status=$?
  ((status == 0)) || cat "$log" >&2
  rm -f "$log"
  return $status
}

# Configures the preset once; the build configures itself again whenever the project changes.
configure() {
  local preset=$1
  [[ -f $root/build/$preset/build.ninja ]] && return 0
  say "configuring $preset"
  quietly cmake -S "$root" --preset "$preset"
}

# Builds the named targets of the preset, or all of them; it says so only when there is work.
build() {
  local preset=$1 target targets=() log status
  shift
  for target in "$@"; do targets+=(--target "$target"); done
  log=$(mktemp)
  cmake --build "$root/build/$preset" -j "$jobs" "${targets[@]}" 2>&1 | {
    local line announced=
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$log"
      if [[ -z $announced && $line =~ (Building|Linking) ]]; then
        say "building $preset${*:+ ($*)}"
        announced=1
      fi
    done
  }
  status=${PIPESTATUS[0]}
  ((status == 0)) || cat "$log" >&2
  rm -f "$log"
  return "$status"
}
