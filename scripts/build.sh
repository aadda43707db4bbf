#!/usr/bin/env bash
# Builds the web app into web/dist, then the given CMake targets, or every target when none is
# named (the host embeds web/dist). Work whose inputs did not change is skipped: the web build
# when no web input changed since it last ran for this build folder, the configure step when the
# build folder is already set up with the same options, the rest by ninja (which embeds web/dist
# again only when a file there changed).
# Usage: scripts/build.sh [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${ZEV_BUILD_DIR:-$root/build}
web_stamp=$build_dir/web-inputs.sha256

# Everything the web build reads: sources (not the tests, which the build leaves out), static
# files, the page, the packages, the build settings and the profile chosen from them.
web_inputs_hash() {
  (
    cd "$root"
    printf 'profile=%s\n' "${ZEV_PROFILE:-}"
    find web/src web/public web/index.html web/test.html web/public.html web/package.json web/package-lock.json web/tsconfig.json \
      web/vite.config.ts web/buildSettings.ts config/build-settings.json \
      -type f ! -name '*.test.ts' ! -name '*.test.tsx' -print0 | sort -z | xargs -0 sha256sum
  ) | sha256sum | cut -d' ' -f1
}

mkdir -p "$build_dir"
web_hash=$(web_inputs_hash)
if [[ -f "$root/web/dist/index.html" && -f "$web_stamp" && "$(cat "$web_stamp")" == "$web_hash" ]]; then
  echo "web app: no input changed since the last build, keeping web/dist"
else
  rm -f "$web_stamp"
  (cd "$root/web" && npm run build)
  echo "$web_hash" >"$web_stamp"
fi

werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
configured_werror=$(sed -n 's/^ZEV_WERROR:BOOL=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)
# Once configured, ninja re-runs CMake by itself whenever a CMakeLists or the settings change.
if [[ ! -f "$build_dir/build.ninja" || "$configured_werror" != "$werror" ]]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEV_WERROR=$werror
fi

if (($#)); then
  cmake --build "$build_dir" --target "$@"
else
  cmake --build "$build_dir"
fi
