#!/usr/bin/env bash
# Makes the Debian package from the build (as scripts/package does), unpacks it into a scratch root,
# runs the installed programs from there and checks the package with lintian.
#   check-deb.sh BUILD_DIR SOURCE_DIR VERSION
# Exits with 77 (skipped) when the packaging tools are missing.
set -euo pipefail
build=$1 source=$2 version=$3
for tool in cpack dpkg-deb dpkg-shlibdeps file lintian; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/install-deps installs it)"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package, got: ${debs[*]}"
deb=${debs[0]}
[ "$(basename "$deb")" = "zandrel_${version}_$(dpkg --print-architecture).deb" ] || fail "package name $(basename "$deb")"

# The control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = zandrel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for needed in libc6 libqt6widgets6 qt6-qpa-plugins; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

# The installed programs, run from the scratch root.
dpkg -x "$deb" "$scratch/root"
bin=$scratch/root/usr/bin
[ "$("$bin/zandrel-cli" --version)" = "zandrel-cli $version" ] || fail "installed zandrel-cli --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/zandrel" --version)" = "zandrel $version" ] ||
  fail "installed zandrel --version"
demo=$source/examples/demo.txt
"$bin/zandrel-cli" export "$demo" -o "$scratch/installed.bin"
"$build/cli/zandrel-cli" export "$demo" -o "$scratch/built.bin"
cmp "$scratch/installed.bin" "$scratch/built.bin" || fail "the installed export differs from the build's"
[ -s "$scratch/installed.bin" ] || fail "the installed export is empty"
# The layout library came along and the installed tool runs its scripts.
"$bin/zandrel-cli" export "$demo" --layout "$scratch/root/usr/share/zandrel/layouts/rows.lua" \
  -o "$scratch/rows.bin" || fail "export through the installed rows.lua"

# Lintian: warnings are reported, errors fail.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian found errors"
echo "package: ok"
